// POSIX only: see ManagerFiles.h.
#include "platform/posix/ManagerFiles.h"

#include <dlfcn.h>
#include <yaml.h>

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>

#include "platform/RuntimeError.h"
#include "platform/Text.h"
#include "platform/Utf8.h"

namespace platform {

namespace {

// Far beyond any manager's file; a file of nested aliases ("billion laughs")
// or of nested brackets stops here instead of filling the memory.
constexpr int kMaxDepth = 32;
constexpr std::size_t kMaxValues = 1 << 16;

// libyaml's functions: linked in where the program is static, else loaded
// from the system the first time a YAML file is read.
struct LibYaml {
    decltype(&yaml_parser_initialize) parserInitialize;
    decltype(&yaml_parser_set_input_string) setInputString;
    decltype(&yaml_parser_load) load;
    decltype(&yaml_document_get_root_node) rootNode;
    decltype(&yaml_document_get_node) node;
    decltype(&yaml_document_delete) deleteDocument;
    decltype(&yaml_parser_delete) deleteParser;
};

#ifdef VO4_LIBYAML_LINKED
const LibYaml& Yaml() {
    static const LibYaml linked{&yaml_parser_initialize,      &yaml_parser_set_input_string, &yaml_parser_load,
                                &yaml_document_get_root_node, &yaml_document_get_node,       &yaml_document_delete,
                                &yaml_parser_delete};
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
        Bind(library, "yaml_parser_load", functions.load, complete);
        Bind(library, "yaml_document_get_root_node", functions.rootNode, complete);
        Bind(library, "yaml_document_get_node", functions.node, complete);
        Bind(library, "yaml_document_delete", functions.deleteDocument, complete);
        Bind(library, "yaml_parser_delete", functions.deleteParser, complete);
        return complete ? &functions : nullptr;
    }();
    if (loaded == nullptr) {
        throw RuntimeError{kInvalidArgument, FromUtf8(std::string(kLibYaml) +
                                                      ": cannot be loaded, needed to read the prefix managers' "
                                                      "YAML files (install libyaml)")};
    }
    return *loaded;
}
#endif

std::string Below(const std::string& key, const std::string& name) {
    return key.empty() ? name : key + "/" + name;
}

class YamlWalk {
public:
    YamlWalk(const LibYaml& yaml, yaml_document_t& document, FlatValues& values)
        : yaml_(yaml), document_(document), values_(values) {}

    void Node(const yaml_node_t* node, const std::string& key, int depth) {
        if (node == nullptr || depth > kMaxDepth || ++visited_ > kMaxValues) return;
        switch (node->type) {
            case YAML_SCALAR_NODE:
                if (!key.empty()) values_[key] = Scalar(node);
                break;
            case YAML_SEQUENCE_NODE: {
                std::size_t index = 0;
                for (const yaml_node_item_t* item = node->data.sequence.items.start;
                     item < node->data.sequence.items.top; ++item) {
                    Node(yaml_.node(&document_, *item), Below(key, std::to_string(index++)), depth + 1);
                }
                break;
            }
            case YAML_MAPPING_NODE:
                for (const yaml_node_pair_t* pair = node->data.mapping.pairs.start; pair < node->data.mapping.pairs.top;
                     ++pair) {
                    const yaml_node_t* name = yaml_.node(&document_, pair->key);
                    if (name == nullptr || name->type != YAML_SCALAR_NODE) continue;
                    Node(yaml_.node(&document_, pair->value), Below(key, Scalar(name)), depth + 1);
                }
                break;
            default: break;
        }
    }

private:
    // As PyYAML's safe_load reads it: a plain null is no value.
    static std::string Scalar(const yaml_node_t* node) {
        const std::string text(reinterpret_cast<const char*>(node->data.scalar.value), node->data.scalar.length);
        if (node->data.scalar.style == YAML_PLAIN_SCALAR_STYLE &&
            (text == "~" || text == "null" || text == "Null" || text == "NULL")) {
            return std::string();
        }
        return text;
    }

    const LibYaml& yaml_;
    yaml_document_t& document_;
    FlatValues& values_;
    std::size_t visited_ = 0;
};

void FlattenJson(const nlohmann::json& value, const std::string& key, FlatValues& values, int depth) {
    if (depth > kMaxDepth || values.size() > kMaxValues) return;
    if (value.is_object()) {
        for (const auto& [name, item] : value.items()) FlattenJson(item, Below(key, name), values, depth + 1);
    } else if (value.is_array()) {
        std::size_t index = 0;
        for (const auto& item : value) FlattenJson(item, Below(key, std::to_string(index++)), values, depth + 1);
    } else if (!key.empty()) {
        values[key] = value.is_string() ? value.get_ref<const std::string&>() : value.is_null() ? "" : value.dump();
    }
}

bool IsNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

FlatValues ReadYamlValues(const std::string& text) {
    FlatValues values;
    if (text.empty()) return values;  // no file: libyaml is not needed
    const LibYaml& yaml = Yaml();
    yaml_parser_t parser;
    if (yaml.parserInitialize(&parser) == 0) return values;
    yaml.setInputString(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    yaml_document_t document;
    // A document that does not parse is deleted by libyaml itself.
    if (yaml.load(&parser, &document) != 0) {
        YamlWalk(yaml, document, values).Node(yaml.rootNode(&document), "", 0);
        yaml.deleteDocument(&document);
    }
    yaml.deleteParser(&parser);
    return values;
}

FlatValues ReadJsonValues(const std::string& text) {
    FlatValues values;
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_discarded()) FlattenJson(parsed, "", values, 0);
    return values;
}

FlatValues ReadVdfValues(const std::string& text) {
    FlatValues values;
    std::vector<std::string> keys;  // the blocks we are in
    int unnamed = 0;                // blocks opened past kMaxDepth, or without a key
    std::string pending;            // a key that waits for its value or block
    bool hasPending = false;
    const auto path = [&](const std::string& name) {
        std::string joined;
        for (const std::string& key : keys) joined += key + "/";
        return joined + name;
    };
    for (std::size_t at = 0; at < text.size();) {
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
            if (hasPending && unnamed == 0 && keys.size() < static_cast<std::size_t>(kMaxDepth)) {
                keys.push_back(pending);
            } else {
                ++unnamed;
            }
            hasPending = false;
        } else if (c == '}') {
            ++at;
            if (unnamed > 0) {
                --unnamed;
            } else if (!keys.empty()) {
                keys.pop_back();
            }
            hasPending = false;
        } else {
            std::string token;
            if (c == '"') {
                for (++at; at < text.size() && text[at] != '"'; ++at) {
                    if (text[at] == '\\' && at + 1 < text.size()) {
                        const char escaped = text[++at];
                        token += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                    } else {
                        token += text[at];
                    }
                }
                if (at < text.size()) ++at;
            } else {
                while (at < text.size() && std::string(" \t\r\n{}\"").find(text[at]) == std::string::npos) {
                    token += text[at++];
                }
            }
            if (!hasPending) {
                pending = AsciiLower(token);
                hasPending = true;
            } else {
                if (unnamed == 0 && !pending.empty() && values.size() < kMaxValues) values[path(pending)] = token;
                hasPending = false;
            }
        }
    }
    return values;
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
