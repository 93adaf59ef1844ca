// POSIX only: see ManagerFiles.h.
#include "platform/posix/ManagerFiles.h"

#include <yaml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/RuntimeError.h"
#include "platform/Text.h"
#include "platform/Utf8.h"
#include "platform/posix/LibYaml.h"

namespace platform {

namespace {

// Far beyond any manager's file (Steam's config.vdf nests eight deep); a
// deeper file is skipped before libyaml's scanner, whose time grows with the
// square of the depth, gets far into it.
constexpr std::size_t kMaxDepth = 256;
// What a kept value costs beyond its key's and its text's bytes.
constexpr std::size_t kValueCost = 32;

// The size of the key `name` below a key of `key` bytes ("" at the root).
std::size_t BelowSize(std::size_t key, std::size_t name) {
    return key == 0 ? name : key + 1 + name;
}

// The values of one file as its reader walks it, within the file's budget:
// every byte kept (keys, values, the key of the collection it is in, what
// an anchor recorded) counts against it. Past it, or past kMaxDepth, the
// file gives nothing at all. A builder that only counts keeps nothing and
// builds no key, but fails exactly where one that keeps would: a reader
// cheap enough to walk a file twice counts first, so that a file past its
// budget costs no copy of what it would keep.
class FlatBuilder {
public:
    explicit FlatBuilder(std::size_t textSize, bool counting = false)
        : left_(ReadBudget(textSize)), counting_(counting) {}
    bool Counting() const { return counting_; }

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
    bool Open(bool named, std::string_view name) {
        if (Failed()) return false;
        if (opened_.size() >= kMaxDepth) return Fail(kTooDeep);
        const std::size_t before = pathSize_;
        if (named) {
            if (!Hold(BelowSize(pathSize_, name.size()) - before)) return false;
            pathSize_ = BelowSize(pathSize_, name.size());
            if (!counting_) {
                if (!path_.empty()) path_ += '/';
                path_ += name;
            }
        }
        opened_.push_back(before);
        return true;
    }
    void Close() {
        if (opened_.empty()) return;
        Release(pathSize_ - opened_.back());
        pathSize_ = opened_.back();
        if (!counting_) path_.resize(pathSize_);
        opened_.pop_back();
    }
    std::size_t Depth() const { return opened_.size(); }

    // A value named `name` in the current collection, or `rest` below that
    // when `rest` is not empty. The root's own scalar has no key.
    bool Keep(std::string_view name, std::string_view value, std::string_view rest = {}) {
        if (Failed()) return false;
        const std::size_t named = BelowSize(pathSize_, name.size());
        const std::size_t size = rest.empty() ? named : (named == 0 ? rest.size() : named + 1 + rest.size());
        if (!Hold(size + value.size() + kValueCost)) return false;
        if (counting_) return true;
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
    void Record() { recordings_.push_back({pathSize_, {}}); }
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
    std::string path_;                 // the current collection's key, unless counting
    std::size_t pathSize_ = 0;         // its size
    std::vector<std::size_t> opened_;  // path_'s length before each open collection
    std::vector<Recording> recordings_;
    std::size_t left_;
    bool counting_;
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
    void Named(std::string_view name) {
        Frame& frame = frames_.back();
        builder_.Release(frame.name.size());
        frame.name.clear();
        if (builder_.Hold(name.size())) frame.name.assign(name);
    }

    // As PyYAML's safe_load reads it: a plain null is no value. The text is
    // libyaml's, copied only where kept.
    void Scalar(const yaml_event_t& event) {
        std::string_view text(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
        if (event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE &&
            (text == "~" || text == "null" || text == "Null" || text == "NULL")) {
            text = {};
        }
        std::string name;
        const Role role = Next(name);
        const std::string anchor = AnchorName(event.data.scalar.anchor);
        if (!anchor.empty() && role != Role::kSkipped && builder_.Hold(text.size() + kValueCost)) {
            anchors_[anchor] = Anchor{true, std::string(text), {}};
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

// JSON read as nlohmann/json reads it (what Heroic's files were read with
// before): the same grammar, escapes and UTF-8 checks, a NUL byte where a
// token may start ending the text, a number kept as written ("-0" as "0"),
// one too large for a double refused. Read here straight from the file's
// bytes: a string is a view of them unless it holds an escape, so a long key
// is walked once and copied only if kept.
class JsonReader {
public:
    JsonReader(std::string_view text, FlatBuilder& builder) : text_(text), builder_(builder) {}

    // False when the text is not JSON or the file cannot be kept.
    bool Read() {
        if (!text_.empty() && static_cast<unsigned char>(text_[0]) == 0xEF) {
            if (text_.compare(0, 3, "\xEF\xBB\xBF") != 0) return Broken();
            at_ = 3;
        }
        Token token = Next();
        for (;;) {
            // A value, or the start of a collection.
            switch (token) {
                case Token::kBeginObject:
                    if (!Start(false)) return false;
                    token = Next();
                    if (token == Token::kEndObject) {
                        End();
                        break;
                    }
                    if (token != Token::kString || !Key() || Next() != Token::kColon) return Broken();
                    token = Next();
                    continue;
                case Token::kBeginArray:
                    if (!Start(true)) return false;
                    token = Next();
                    if (token == Token::kEndArray) {
                        End();
                        break;
                    }
                    continue;
                case Token::kString:
                case Token::kNumber:
                case Token::kLiteral:
                    if (!Value(value_)) return false;
                    break;
                default: return Broken();
            }
            // After a value: the next one, or the end of its collection.
            for (;;) {
                if (frames_.empty()) return Next() == Token::kEnd || Broken();
                token = Next();
                if (frames_.back().array) {
                    if (token == Token::kComma) break;
                    if (token != Token::kEndArray) return Broken();
                } else {
                    if (token == Token::kComma) {
                        if (Next() != Token::kString || !Key() || Next() != Token::kColon) return Broken();
                        break;
                    }
                    if (token != Token::kEndObject) return Broken();
                }
                End();
            }
            token = Next();
        }
    }

private:
    enum class Token {
        kBeginObject,
        kEndObject,
        kBeginArray,
        kEndArray,
        kColon,
        kComma,
        kString,
        kNumber,
        kLiteral,
        kEnd,
        kError,
    };
    struct Frame {
        bool array = false;
        std::size_t index = 0;
        std::string_view name;  // the key whose value comes next
        std::string owned;      // its bytes when it held an escape
    };

    bool Broken() { return builder_.Fail(FlatBuilder::kBroken); }

    Token Next() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
        if (at_ == text_.size()) return Token::kEnd;
        const char c = text_[at_];
        switch (c) {
            case '{': ++at_; return Token::kBeginObject;
            case '}': ++at_; return Token::kEndObject;
            case '[': ++at_; return Token::kBeginArray;
            case ']': ++at_; return Token::kEndArray;
            case ':': ++at_; return Token::kColon;
            case ',': ++at_; return Token::kComma;
            case '"': return String();
            case 't': return Literal("true", "true");
            case 'f': return Literal("false", "false");
            case 'n': return Literal("null", "");
            case '\0': return Token::kEnd;
            default: return c == '-' || (c >= '0' && c <= '9') ? Number() : Token::kError;
        }
    }

    Token Literal(std::string_view word, std::string_view value) {
        if (text_.compare(at_, word.size(), word) != 0) return Token::kError;
        at_ += word.size();
        value_ = value;
        return Token::kLiteral;
    }

    std::size_t Digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ - start;
    }
    bool Is(char c) const { return at_ < text_.size() && text_[at_] == c; }

    Token Number() {
        const std::size_t start = at_;
        const bool negative = Is('-');
        if (negative) ++at_;
        if (Is('0')) {
            ++at_;
        } else if (Digits() == 0) {
            return Token::kError;
        }
        bool integer = true;
        if (Is('.')) {
            ++at_;
            integer = false;
            if (Digits() == 0) return Token::kError;
        }
        if (Is('e') || Is('E')) {
            ++at_;
            integer = false;
            if (Is('+') || Is('-')) ++at_;
            if (Digits() == 0) return Token::kError;
        }
        value_ = text_.substr(start, at_ - start);
        if (value_ == "-0") value_ = "0";
        // An integer is kept as written; one too large for 64 bits, like
        // any other number, must be a finite double.
        if (integer && value_.size() <= 20) {
            number_.assign(value_);
            errno = 0;
            if (negative) {
                static_cast<void>(std::strtoll(number_.c_str(), nullptr, 10));
            } else {
                static_cast<void>(std::strtoull(number_.c_str(), nullptr, 10));
            }
            if (errno == 0) return Token::kNumber;
        }
        number_.assign(value_);
        return std::isfinite(std::strtod(number_.c_str(), nullptr)) ? Token::kNumber : Token::kError;
    }

    // A byte that a string holds as it is: printable ASCII but the quote and
    // the backslash.
    static bool Plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

    // Past the run of plain bytes from at_, eight at a time.
    void SkipPlain() {
        constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
        while (at_ + 8 <= text_.size()) {
            std::uint64_t word;
            std::memcpy(&word, text_.data() + at_, 8);
            const std::uint64_t quote = word ^ (kOnes * '"'), backslash = word ^ (kOnes * '\\');
            // A byte below 0x20, a zero byte of either, or a high bit.
            const std::uint64_t stop = ((word - kOnes * 0x20) | (quote - kOnes) | (backslash - kOnes) | word) & kHighs;
            if (stop != 0) break;
            at_ += 8;
        }
        while (at_ < text_.size() && Plain(static_cast<unsigned char>(text_[at_]))) ++at_;
    }

    // Past one well-formed UTF-8 character from its lead byte at at_: the
    // second byte's range depends on the lead (no overlong form, no
    // surrogate, nothing past U+10FFFF), the others are 80..BF.
    bool Utf8() {
        const auto lead = static_cast<unsigned char>(text_[at_]);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (text_.size() - at_ < length) return false;
        const auto second = static_cast<unsigned char>(text_[at_ + 1]);
        if (second < low || second > high) return false;
        for (std::size_t i = 2; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text_[at_ + i]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        at_ += length;
        return true;
    }

    // Four hex digits after "\u"; -1 when they are not there.
    int CodeUnit() {
        if (text_.size() - at_ < 4) return -1;
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexValue(text_[at_ + i]);
            if (digit < 0) return -1;
            unit = unit * 16 + digit;
        }
        at_ += 4;
        return unit;
    }

    bool Escape() {
        if (++at_ >= text_.size()) return false;
        const char c = text_[at_++];
        switch (c) {
            case '"':
            case '\\':
            case '/': decoded_ += c; return true;
            case 'b': decoded_ += '\b'; return true;
            case 'f': decoded_ += '\f'; return true;
            case 'n': decoded_ += '\n'; return true;
            case 'r': decoded_ += '\r'; return true;
            case 't': decoded_ += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        int code = CodeUnit();
        if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (text_.compare(at_, 2, "\\u") != 0) return false;
            at_ += 2;
            const int low = CodeUnit();
            if (low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (code < 0x80) {
            decoded_ += static_cast<char>(code);
        } else if (code < 0x800) {
            decoded_ += static_cast<char>(0xC0 | (code >> 6));
            decoded_ += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            decoded_ += static_cast<char>(0xE0 | (code >> 12));
            decoded_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            decoded_ += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            decoded_ += static_cast<char>(0xF0 | (code >> 18));
            decoded_ += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            decoded_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            decoded_ += static_cast<char>(0x80 | (code & 0x3F));
        }
        return true;
    }

    // A string from its opening quote: value_ a view of the file's bytes, or
    // of decoded_ once an escape is met.
    Token String() {
        const std::size_t start = ++at_;
        bool escaped = false;
        for (;;) {
            const std::size_t run = at_;
            SkipPlain();
            if (escaped && at_ > run) decoded_.append(text_.data() + run, at_ - run);
            if (at_ == text_.size()) return Token::kError;
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') break;
            if (c == '\\') {
                if (!escaped) decoded_.assign(text_.data() + start, at_ - start);
                escaped = true;
                if (!Escape()) return Token::kError;
            } else if (c < 0x80) {
                return Token::kError;  // a control character
            } else {
                const std::size_t lead = at_;
                if (!Utf8()) return Token::kError;
                if (escaped) decoded_.append(text_.data() + lead, at_ - lead);
            }
        }
        value_ = escaped ? std::string_view(decoded_) : text_.substr(start, at_ - start);
        valueDecoded_ = escaped;
        ++at_;
        return Token::kString;
    }

    std::string_view Name(std::string& number) {
        Frame& frame = frames_.back();
        if (!frame.array) return frame.name;
        number = std::to_string(frame.index++);
        return number;
    }
    bool Key() {
        Frame& frame = frames_.back();
        builder_.Release(frame.name.size());
        frame.name = {};
        if (!builder_.Hold(value_.size())) return false;
        if (valueDecoded_) {
            frame.owned.assign(value_);
            frame.name = frame.owned;
        } else {
            frame.name = value_;
        }
        return true;
    }
    bool Value(std::string_view value) {
        if (frames_.empty()) return true;  // the root's own scalar has no key
        std::string number;
        return builder_.Keep(Name(number), value);
    }
    bool Start(bool array) {
        const bool named = !frames_.empty();
        std::string number;
        if (!builder_.Open(named, named ? Name(number) : std::string_view())) return false;
        frames_.push_back({array, 0, {}, {}});
        return true;
    }
    void End() {
        builder_.Release(frames_.back().name.size());
        frames_.pop_back();
        builder_.Close();
    }

    std::string_view text_;
    std::size_t at_ = 0;
    FlatBuilder& builder_;
    std::vector<Frame> frames_;
    std::string_view value_;  // the last string, number or literal's value
    std::string decoded_;     // a string with escapes, decoded
    bool valueDecoded_ = false;
    std::string number_;  // a number as the C library reads it
};

bool IsNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EndsVdfToken(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == '"';
}

// Steam's KeyValues walked into `builder`. A token is a view of the text
// unless it holds an escape; the next quote and backslash are each looked
// for once, not at every byte; a key is copied (in lower case) only where
// it is kept.
void ReadVdf(const std::string& text, FlatBuilder& builder) {
    std::size_t unnamed = 0;   // blocks open without a key, or inside one
    std::string_view pending;  // a key that waits for its value or block
    bool hasPending = false;
    const std::string_view all(text);
    std::string unescaped, pendingBytes;
    std::size_t quote = 0, backslash = 0;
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
            std::string_view token;
            if (c == '"') {
                const std::size_t start = ++at;
                bool escaped = false;
                while (at < text.size() && text[at] != '"') {
                    if (text[at] == '\\') {
                        if (!escaped) unescaped.assign(text, start, at - start);
                        escaped = true;
                        if (at + 1 < text.size()) {
                            const char written = text[at + 1];
                            unescaped += written == 'n' ? '\n' : written == 't' ? '\t' : written;
                            at += 2;
                        } else {
                            ++at;
                        }
                        continue;
                    }
                    if (quote < at) quote = std::min(text.find('"', at), text.size());
                    if (backslash < at) backslash = std::min(text.find('\\', at), text.size());
                    const std::size_t stop = std::min(quote, backslash);
                    if (escaped) unescaped.append(text.data() + at, stop - at);
                    at = stop;
                }
                if (escaped && !hasPending) {
                    std::swap(unescaped, pendingBytes);  // the key's bytes stay while the value is read
                    token = pendingBytes;
                } else {
                    token = escaped ? std::string_view(unescaped) : all.substr(start, at - start);
                }
                if (at < text.size()) ++at;
            } else {
                const std::size_t start = at;
                while (at < text.size() && !EndsVdfToken(text[at])) ++at;
                token = all.substr(start, at - start);
            }
            if (!hasPending) {
                pending = token;
                if (!builder.Counting()) {
                    pendingBytes = AsciiLower(std::string(token));
                    pending = pendingBytes;
                }
                hasPending = true;
            } else {
                if (unnamed == 0 && !pending.empty()) builder.Keep(pending, token);
                hasPending = false;
            }
        }
    }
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
    FlatBuilder counted(text.size(), true);
    JsonReader(text, counted).Read();
    if (counted.Failed()) return counted.Result(skipped);
    FlatBuilder builder(text.size());
    JsonReader(text, builder).Read();
    return builder.Result(skipped);
}

FlatValues ReadVdfValues(const std::string& text, std::string* skipped) {
    FlatBuilder counted(text.size(), true);
    ReadVdf(text, counted);
    if (counted.Failed()) return counted.Result(skipped);
    FlatBuilder builder(text.size());
    ReadVdf(text, builder);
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
