// POSIX only: see ManagerFiles.h.
#include "platform/posix/ManagerFiles.h"

#include <dlfcn.h>
#include <yaml.h>

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/RuntimeError.h"
#include "platform/Text.h"
#include "platform/Utf8.h"
#include "platform/posix/PosixMessages.h"

namespace platform {

namespace {

// Far beyond any manager's file (Steam's config.vdf nests eight deep); a
// deeper file is skipped before libyaml's scanner, whose time grows with the
// square of the depth, gets far into it.
constexpr std::size_t kMaxDepth = 256;
// What a kept value costs beyond its key's and its text's bytes.
constexpr std::size_t kValueCost = 32;

// libyaml's functions: linked in where the program is static, else loaded
// from the system the first time a YAML file is read.
struct LibYaml {
    decltype(&yaml_parser_initialize) parserInitialize;
    decltype(&yaml_parser_set_input_string) setInputString;
    decltype(&yaml_parser_parse) parse;
    decltype(&yaml_event_delete) deleteEvent;
    decltype(&yaml_parser_delete) deleteParser;
};

#ifdef VO4_LIBYAML_LINKED
const LibYaml& Yaml() {
    static const LibYaml linked{&yaml_parser_initialize, &yaml_parser_set_input_string, &yaml_parser_parse,
                                &yaml_event_delete, &yaml_parser_delete};
    return linked;
}
#else
constexpr const char* kLibYaml = "libyaml-0.so.2";

template <typename Function>
void Bind(void* library, const char* name, Function& function, bool& complete) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    complete = complete && function != nullptr;
}

// Raises 5 naming the library when it cannot be loaded: a broken install,
// the packages depend on it.
const LibYaml& Yaml() {
    static const LibYaml* const loaded = []() -> const LibYaml* {
        void* library = dlopen(kLibYaml, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static LibYaml functions;
        bool complete = true;
        Bind(library, "yaml_parser_initialize", functions.parserInitialize, complete);
        Bind(library, "yaml_parser_set_input_string", functions.setInputString, complete);
        Bind(library, "yaml_parser_parse", functions.parse, complete);
        Bind(library, "yaml_event_delete", functions.deleteEvent, complete);
        Bind(library, "yaml_parser_delete", functions.deleteParser, complete);
        return complete ? &functions : nullptr;
    }();
    if (loaded == nullptr) {
        throw messages::LibraryMissing(kLibYaml);
    }
    return *loaded;
}
#endif

std::size_t BelowSize(const std::string& key, std::size_t name) {
    return key.empty() ? name : key.size() + 1 + name;
}

// The values of one file as its reader walks it, within the file's budget:
// every byte kept (keys, values, the key of the collection it is in, what
// an anchor recorded) counts against it. Past it, or past kMaxDepth, the
// file gives nothing at all.
class FlatBuilder {
public:
    explicit FlatBuilder(std::size_t textSize) : left_(ReadBudget(textSize)) {}

    bool Failed() const { return why_ != nullptr; }
    bool Fail(const char* why) {
        if (why_ == nullptr) why_ = why;
        return false;
    }
    // Kept in order and sorted only here: a file that fails is never
    // sorted, and a later value of a key replaces an earlier one.
    FlatValues Result(std::string* skipped) {
        if (skipped != nullptr) *skipped = why_ != nullptr && why_[0] != '\0' ? why_ : "";
        FlatValues values;
        if (Failed()) return values;
        for (auto& [key, value] : kept_) values[std::move(key)] = std::move(value);
        return values;
    }

    // Bytes held while the walk is at one place (a key that waits for its
    // value), given back with Release.
    bool Hold(std::size_t bytes) {
        if (bytes > left_) return Fail(kTooLarge);
        left_ -= bytes;
        return true;
    }
    void Release(std::size_t bytes) { left_ += bytes; }

    // Into a collection: the root (`named` false) or the one under `name` in
    // the current one.
    bool Open(bool named, const std::string& name) {
        if (Failed()) return false;
        if (opened_.size() >= kMaxDepth) return Fail(kTooDeep);
        const std::size_t before = path_.size();
        if (named) {
            if (!Hold(BelowSize(path_, name.size()) - before)) return false;
            if (!path_.empty()) path_ += '/';
            path_ += name;
        }
        opened_.push_back(before);
        return true;
    }
    void Close() {
        if (opened_.empty()) return;
        Release(path_.size() - opened_.back());
        path_.resize(opened_.back());
        opened_.pop_back();
    }
    std::size_t Depth() const { return opened_.size(); }

    // A value named `name` in the current collection, or `rest` below that
    // when `rest` is not empty. The root's own scalar has no key.
    bool Keep(const std::string& name, const std::string& value, const std::string& rest = std::string()) {
        if (Failed()) return false;
        const std::size_t named = BelowSize(path_, name.size());
        const std::size_t size = rest.empty() ? named : (named == 0 ? rest.size() : named + 1 + rest.size());
        if (!Hold(size + value.size() + kValueCost)) return false;
        std::string key;
        key.reserve(size);
        key = path_;
        if (!path_.empty()) key += '/';
        key += name;
        if (!rest.empty()) {
            if (!key.empty()) key += '/';
            key += rest;
        }
        for (Recording& recording : recordings_) {
            const std::size_t skip = recording.base == 0 ? 0 : recording.base + 1;
            const std::string relative = key.size() > skip ? key.substr(skip) : std::string();
            if (!Hold(relative.size() + value.size() + kValueCost)) return false;
            recording.entries.emplace_back(relative, value);
        }
        if (!key.empty()) kept_.emplace_back(std::move(key), value);
        return true;
    }

    // What is kept from here until the matching Finish, keyed below the
    // current collection: what an alias of it repeats.
    void Record() { recordings_.push_back({path_.size(), {}}); }
    std::vector<std::pair<std::string, std::string>> Finish() {
        std::vector<std::pair<std::string, std::string>> entries = std::move(recordings_.back().entries);
        recordings_.pop_back();
        return entries;
    }

    static constexpr const char* kTooDeep = "nested deeper than 256 levels";
    static constexpr const char* kTooLarge = "holds more than four times its size once read (aliases, repeated keys)";
    static constexpr const char* kBroken = "";  // does not parse: nothing to say beyond that

private:
    struct Recording {
        std::size_t base;  // the length of the recorded collection's key
        std::vector<std::pair<std::string, std::string>> entries;
    };
    std::vector<std::pair<std::string, std::string>> kept_;
    std::string path_;                 // the current collection's key
    std::vector<std::size_t> opened_;  // path_'s length before each open collection
    std::vector<Recording> recordings_;
    std::size_t left_;
    const char* why_ = nullptr;
};

// A YAML document read event by event, so that a file too deep or too
// large stops where it becomes so, before libyaml builds it whole.
class YamlFlattener {
public:
    explicit YamlFlattener(std::size_t textSize) : builder_(textSize) {}

    // False once the document is done or the file cannot be kept.
    bool Event(const yaml_event_t& event) {
        switch (event.type) {
            case YAML_SCALAR_EVENT: Scalar(event); break;
            case YAML_ALIAS_EVENT: Alias(AnchorName(event.data.alias.anchor)); break;
            case YAML_SEQUENCE_START_EVENT: Start(false, event.data.sequence_start.anchor); break;
            case YAML_MAPPING_START_EVENT: Start(true, event.data.mapping_start.anchor); break;
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT: End(); break;
            case YAML_DOCUMENT_END_EVENT:
            case YAML_STREAM_END_EVENT: return false;  // the first document only
            default: break;
        }
        return !builder_.Failed();
    }
    FlatBuilder& Builder() { return builder_; }

private:
    struct Frame {
        bool mapping = false;
        bool skipped = false;  // a collection that is a key, or inside one
        std::string anchor;    // recorded for its aliases when not empty
        std::size_t index = 0;
        bool expectKey = true;
        bool skipValue = false;
        std::string name;  // the key whose value comes next
    };
    struct Anchor {
        bool scalar = false;
        std::string value;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    enum class Role { kRoot, kValue, kKey, kSkipped };

    static std::string AnchorName(const yaml_char_t* anchor) {
        return anchor == nullptr ? std::string() : reinterpret_cast<const char*>(anchor);
    }

    // Where the next node goes; `name` is its key in its collection.
    Role Next(std::string& name) {
        if (frames_.empty()) return Role::kRoot;
        Frame& frame = frames_.back();
        if (frame.skipped) return Role::kSkipped;
        if (!frame.mapping) {
            name = std::to_string(frame.index++);
            return Role::kValue;
        }
        if (frame.expectKey) {
            frame.expectKey = false;
            return Role::kKey;
        }
        frame.expectKey = true;
        if (std::exchange(frame.skipValue, false)) return Role::kSkipped;
        name = frame.name;
        return Role::kValue;
    }
    void Named(const std::string& name) {
        Frame& frame = frames_.back();
        builder_.Release(frame.name.size());
        frame.name.clear();
        if (builder_.Hold(name.size())) frame.name = name;
    }

    // As PyYAML's safe_load reads it: a plain null is no value.
    void Scalar(const yaml_event_t& event) {
        std::string text(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
        if (event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE &&
            (text == "~" || text == "null" || text == "Null" || text == "NULL")) {
            text.clear();
        }
        std::string name;
        const Role role = Next(name);
        const std::string anchor = AnchorName(event.data.scalar.anchor);
        if (!anchor.empty() && role != Role::kSkipped && builder_.Hold(text.size() + kValueCost)) {
            anchors_[anchor] = Anchor{true, text, {}};
        }
        if (role == Role::kKey) Named(text);
        if (role == Role::kValue) builder_.Keep(name, text);
    }

    void Alias(const std::string& anchorName) {
        std::string name;
        const Role role = Next(name);
        if (role == Role::kSkipped) return;
        const auto found = anchors_.find(anchorName);
        // PyYAML refuses an alias of nothing.
        if (found == anchors_.end()) {
            builder_.Fail(FlatBuilder::kBroken);
            return;
        }
        const Anchor& anchor = found->second;
        if (role == Role::kKey) {
            if (anchor.scalar) {
                Named(anchor.value);
            } else {
                frames_.back().skipValue = true;
            }
        } else if (role == Role::kValue) {
            if (anchor.scalar) {
                builder_.Keep(name, anchor.value);
            } else {
                for (const auto& [rest, value] : anchor.entries) {
                    if (!builder_.Keep(name, value, rest)) return;
                }
            }
        }
    }

    void Start(bool mapping, const yaml_char_t* anchor) {
        std::string name;
        const Role role = Next(name);
        Frame frame;
        frame.mapping = mapping;
        if (frames_.size() >= kMaxDepth) {
            builder_.Fail(FlatBuilder::kTooDeep);
            return;
        }
        if (role == Role::kKey) frames_.back().skipValue = true;
        frame.skipped = role == Role::kKey || role == Role::kSkipped;
        if (!frame.skipped) {
            if (!builder_.Open(role == Role::kValue, name)) return;
            frame.anchor = AnchorName(anchor);
            // An alias inside its own anchor's collection repeats nothing.
            if (!frame.anchor.empty()) {
                anchors_[frame.anchor] = Anchor{};
                builder_.Record();
            }
        }
        frames_.push_back(std::move(frame));
    }

    void End() {
        if (frames_.empty()) return;
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        builder_.Release(frame.name.size());
        if (frame.skipped) return;
        if (!frame.anchor.empty()) anchors_[frame.anchor] = Anchor{false, {}, builder_.Finish()};
        builder_.Close();
    }

    FlatBuilder builder_;
    std::vector<Frame> frames_;
    std::map<std::string, Anchor> anchors_;
};

// nlohmann/json's SAX reader: values kept as they come, nothing built whole.
class JsonFlattener : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit JsonFlattener(std::size_t textSize) : builder_(textSize) {}
    FlatBuilder& Builder() { return builder_; }

    bool null() override { return Value(std::string()); }
    bool boolean(bool value) override { return Value(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return Value(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Value(std::to_string(value)); }
    bool number_float(number_float_t /*value*/, const string_t& written) override { return Value(written); }
    bool string(string_t& value) override { return Value(value); }
    bool binary(binary_t& /*value*/) override { return builder_.Fail(FlatBuilder::kBroken); }
    bool start_object(std::size_t /*elements*/) override { return Start(false); }
    bool start_array(std::size_t /*elements*/) override { return Start(true); }
    bool end_object() override { return End(); }
    bool end_array() override { return End(); }
    bool key(string_t& name) override {
        Frame& frame = frames_.back();
        builder_.Release(frame.name.size());
        frame.name.clear();
        if (!builder_.Hold(name.size())) return false;
        frame.name = std::move(name);
        return true;
    }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& /*error*/) override {
        return builder_.Fail(FlatBuilder::kBroken);
    }

private:
    struct Frame {
        bool array = false;
        std::size_t index = 0;
        std::string name;
    };
    std::string Name() {
        Frame& frame = frames_.back();
        return frame.array ? std::to_string(frame.index++) : frame.name;
    }
    bool Value(const std::string& value) { return frames_.empty() || builder_.Keep(Name(), value); }
    bool Start(bool array) {
        const bool named = !frames_.empty();
        if (!builder_.Open(named, named ? Name() : std::string())) return false;
        frames_.push_back({array, 0, {}});
        return true;
    }
    bool End() {
        if (frames_.empty()) return false;
        builder_.Release(frames_.back().name.size());
        frames_.pop_back();
        builder_.Close();
        return true;
    }

    FlatBuilder builder_;
    std::vector<Frame> frames_;
};

bool IsNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EndsVdfToken(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == '"';
}

}  // namespace

std::size_t ReadBudget(std::size_t textSize) {
    return 4 * textSize + (64 << 10);
}

FlatValues ReadYamlValues(const std::string& text, std::string* skipped) {
    if (skipped != nullptr) skipped->clear();
    if (text.empty()) return {};  // no file: libyaml is not needed
    const LibYaml& yaml = Yaml();
    yaml_parser_t parser;
    if (yaml.parserInitialize(&parser) == 0) return {};
    yaml.setInputString(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    YamlFlattener flattener(text.size());
    for (bool more = true; more;) {
        yaml_event_t event;
        if (yaml.parse(&parser, &event) == 0) {
            flattener.Builder().Fail(FlatBuilder::kBroken);
            break;
        }
        more = flattener.Event(event);
        yaml.deleteEvent(&event);
    }
    yaml.deleteParser(&parser);
    return flattener.Builder().Result(skipped);
}

FlatValues ReadJsonValues(const std::string& text, std::string* skipped) {
    JsonFlattener flattener(text.size());
    if (!nlohmann::json::sax_parse(text, &flattener)) flattener.Builder().Fail(FlatBuilder::kBroken);
    return flattener.Builder().Result(skipped);
}

FlatValues ReadVdfValues(const std::string& text, std::string* skipped) {
    FlatBuilder builder(text.size());
    std::size_t unnamed = 0;  // blocks open without a key, or inside one
    std::string pending;      // a key that waits for its value or block
    bool hasPending = false;
    for (std::size_t at = 0; at < text.size() && !builder.Failed();) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
        } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
            at = text.find('\n', at);
        } else if (c == '[') {  // a condition such as [$WIN32]
            at = text.find(']', at);
            if (at != std::string::npos) ++at;
        } else if (c == '{') {
            ++at;
            if (builder.Depth() + unnamed >= kMaxDepth) {
                builder.Fail(FlatBuilder::kTooDeep);
            } else if (hasPending && unnamed == 0) {
                builder.Open(builder.Depth() > 0 || !pending.empty(), pending);
            } else {
                ++unnamed;
            }
            hasPending = false;
        } else if (c == '}') {
            ++at;
            if (unnamed > 0) {
                --unnamed;
            } else {
                builder.Close();
            }
            hasPending = false;
        } else {
            std::string token;
            if (c == '"') {
                for (++at; at < text.size() && text[at] != '"';) {
                    const std::size_t stop = std::min(text.find_first_of("\"\\", at), text.size());
                    token.append(text, at, stop - at);
                    at = stop;
                    if (at + 1 < text.size() && text[at] == '\\') {
                        const char escaped = text[at + 1];
                        token += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                        at += 2;
                    } else if (at < text.size() && text[at] == '\\') {
                        ++at;
                    }
                }
                if (at < text.size()) ++at;
            } else {
                const std::size_t start = at;
                while (at < text.size() && !EndsVdfToken(text[at])) ++at;
                token.assign(text, start, at - start);
            }
            if (!hasPending) {
                pending = AsciiLower(token);
                hasPending = true;
            } else {
                if (unnamed == 0 && !pending.empty()) builder.Keep(pending, token);
                hasPending = false;
            }
        }
    }
    return builder.Result(skipped);
}

std::vector<std::string> LibraryPaths(const FlatValues& libraryFolders) {
    std::vector<std::pair<unsigned long long, std::string>> numbered;
    const std::string top = "libraryfolders/";
    for (auto it = libraryFolders.lower_bound(top); it != libraryFolders.end() && it->first.rfind(top, 0) == 0; ++it) {
        std::string name = it->first.substr(top.size());
        const bool current = name.size() > 5 && name.compare(name.size() - 5, 5, "/path") == 0;
        if (current) name.resize(name.size() - 5);
        if (!IsNumber(name) || name.size() > 18 || it->second.empty()) continue;
        numbered.emplace_back(std::stoull(name), it->second);
    }
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> paths;
    for (auto& [number, path] : numbered) paths.push_back(std::move(path));
    return paths;
}

std::vector<std::pair<std::string, std::string>> ValuesBelow(const FlatValues& values, const std::string& key) {
    std::vector<std::pair<std::string, std::string>> below;
    const std::string prefix = key + "/";
    for (auto it = values.lower_bound(prefix); it != values.end() && it->first.rfind(prefix, 0) == 0; ++it) {
        const std::string name = it->first.substr(prefix.size());
        if (name.find('/') == std::string::npos) below.emplace_back(name, it->second);
    }
    return below;
}

}  // namespace platform
