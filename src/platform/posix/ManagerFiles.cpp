// POSIX only: see ManagerFiles.h.
#include "platform/posix/ManagerFiles.h"

#include <cstddef>

#include "platform/Text.h"

namespace platform {

namespace {

// A YAML scalar as written after "key:": quotes taken off, a comment after
// a plain one dropped.
std::string YamlScalar(std::string value) {
    value = Trim(value);
    if (value.size() >= 2 && value.front() == '\'') {
        std::string text;
        for (std::size_t i = 1; i < value.size(); ++i) {
            if (value[i] != '\'') {
                text += value[i];
            } else if (i + 1 < value.size() && value[i + 1] == '\'') {
                text += '\'';
                ++i;
            } else {
                break;
            }
        }
        return text;
    }
    if (value.size() >= 2 && value.front() == '"') {
        std::string text;
        for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                const char c = value[++i];
                text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                text += value[i];
            }
        }
        return text;
    }
    const std::size_t comment = value.find(" #");
    return Trim(comment == std::string::npos ? value : value.substr(0, comment));
}

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}
    void Read(FlatValues& values) { Value("", values, 0); }

private:
    void Blanks() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    bool String(std::string& out) {
        if (at_ >= text_.size() || text_[at_] != '"') return false;
        ++at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c == '\\' && at_ < text_.size()) {
                c = text_[at_++];
                if (c == 'n') c = '\n';
                if (c == 't') c = '\t';
                if (c == 'u' && at_ + 4 <= text_.size()) {
                    unsigned code = 0;
                    for (int digit = 0; digit < 4; ++digit) {
                        const char h = text_[at_++];
                        code = code * 16 + static_cast<unsigned>(h >= '0' && h <= '9'   ? h - '0'
                                                                 : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                                                 : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                                                        : 0);
                    }
                    // Enough for the paths and names we read.
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    continue;
                }
            }
            out += c;
        }
        if (at_ >= text_.size()) return false;
        ++at_;
        return true;
    }
    void Value(const std::string& key, FlatValues& values, int depth) {
        Blanks();
        if (at_ >= text_.size() || depth > 32) return;
        const char c = text_[at_];
        if (c == '{' || c == '[') {
            ++at_;
            std::size_t index = 0;
            for (;;) {
                Blanks();
                if (at_ >= text_.size()) return;
                if (text_[at_] == '}' || text_[at_] == ']') {
                    ++at_;
                    return;
                }
                if (text_[at_] == ',') {
                    ++at_;
                    continue;
                }
                std::string name = std::to_string(index++);  // an array's items by number
                if (c == '{') {
                    name.clear();
                    if (!String(name)) return;
                    Blanks();
                    if (at_ >= text_.size() || text_[at_] != ':') return;
                    ++at_;
                }
                const std::size_t before = at_;
                Value(key.empty() ? name : key + "/" + name, values, depth + 1);
                if (at_ == before) return;
            }
        }
        std::string scalar;
        if (c == '"') {
            if (!String(scalar)) return;
        } else {
            while (at_ < text_.size() && std::string(",}] \t\r\n").find(text_[at_]) == std::string::npos) {
                scalar += text_[at_++];
            }
            if (scalar == "null") scalar.clear();
        }
        if (!key.empty()) values[key] = scalar;
    }
    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace

FlatValues ReadYamlValues(const std::string& text) {
    FlatValues values;
    std::vector<std::pair<std::size_t, std::string>> parents;  // indentation, key
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line[indent] == '#' || line[indent] == '-') continue;
        const std::string content = Trim(line.substr(indent));
        const std::size_t colon = content.find(": ") != std::string::npos       ? content.find(": ")
                                  : (!content.empty() && content.back() == ':') ? content.size() - 1
                                                                                : std::string::npos;
        if (colon == std::string::npos || content == "---") continue;
        const std::string key = YamlScalar(content.substr(0, colon));
        const std::string rest = Trim(content.substr(colon + 1));
        while (!parents.empty() && parents.back().first >= indent) parents.pop_back();
        std::string path;
        for (const auto& parent : parents) path += parent.second + "/";
        path += key;
        if (rest.empty() || rest == "{}" || rest[0] == '&' || rest[0] == '|' || rest[0] == '>') {
            parents.emplace_back(indent, key);
            continue;
        }
        values[path] = YamlScalar(rest);
    }
    return values;
}

FlatValues ReadJsonValues(const std::string& text) {
    FlatValues values;
    JsonReader(text).Read(values);
    return values;
}

std::vector<std::string> ReadVdfPaths(const std::string& text) {
    // Tokens are quoted strings with backslash escapes; "path" is followed
    // by its value.
    // A key is followed by its value, or by "{" and a block of its own.
    std::vector<std::string> paths;
    std::string key;
    bool value = false;  // the next token is the value of `key`
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '"') continue;
        std::string token;
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\\' && at + 1 < text.size()) ++at;
            token += text[at];
        }
        if (value) {
            if (key == "path") paths.push_back(token);
            value = false;
            continue;
        }
        key = token;
        const std::size_t next = text.find_first_not_of(" \t\r\n", at + 1);
        value = next != std::string::npos && text[next] != '{';
    }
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
