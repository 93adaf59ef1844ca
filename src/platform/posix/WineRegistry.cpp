// POSIX only (plain C++): see WineRegistry.h.
#include "platform/posix/WineRegistry.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/Text.h"
#include "platform/Utf8.h"

namespace platform {

namespace {

// UTF-16 units as Wine's escapes give them, then code points: a pair makes
// one, a lone half becomes U+FFFD.
class Units {
public:
    void AddUnit(std::uint32_t unit) { units_.push_back(unit); }
    void AddBytes(const std::string& bytes) {
        for (const wchar_t c : FromUtf8(bytes)) {
            const auto codePoint = static_cast<std::uint32_t>(c);
            if (codePoint > 0xFFFF) {
                units_.push_back(0xD800 + ((codePoint - 0x10000) >> 10));
                units_.push_back(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
            } else {
                units_.push_back(codePoint);
            }
        }
    }
    std::wstring Text() const {
        std::wstring text;
        for (std::size_t i = 0; i < units_.size(); ++i) {
            const std::uint32_t unit = units_[i];
            const bool high = unit >= 0xD800 && unit <= 0xDBFF;
            if (high && i + 1 < units_.size() && units_[i + 1] >= 0xDC00 && units_[i + 1] <= 0xDFFF) {
                const std::uint32_t codePoint = 0x10000 + ((unit - 0xD800) << 10) + (units_[++i] - 0xDC00);
                if constexpr (sizeof(wchar_t) == 2) {
                    text += static_cast<wchar_t>(unit);
                    text += static_cast<wchar_t>(units_[i]);
                } else {
                    text += static_cast<wchar_t>(codePoint);
                }
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                text += static_cast<wchar_t>(0xFFFD);
            } else {
                text += static_cast<wchar_t>(unit);
            }
        }
        return text;
    }

private:
    std::vector<std::uint32_t> units_;
};

// An escaped text from line[at] up to the unescaped `end` character, which
// is consumed. False when the line ends first.
bool ReadEscaped(std::string_view line, std::size_t& at, char end, std::wstring& text) {
    Units units;
    std::string raw;
    while (at < line.size()) {
        const char c = line[at++];
        if (c == end) {
            units.AddBytes(raw);
            text = units.Text();
            return true;
        }
        if (c != '\\') {
            raw += c;
            continue;
        }
        if (at == line.size()) return false;
        units.AddBytes(raw);
        raw.clear();
        const char escape = line[at++];
        if (escape == 'x' && at < line.size() && HexValue(line[at]) >= 0) {
            // One UTF-16 unit, in one to four hex digits.
            std::uint32_t unit = 0;
            for (int digits = 0; digits < 4 && at < line.size() && HexValue(line[at]) >= 0; ++digits) {
                unit = unit * 16 + static_cast<std::uint32_t>(HexValue(line[at++]));
            }
            units.AddUnit(unit);
        } else if (escape >= '0' && escape <= '7') {
            std::uint32_t unit = static_cast<std::uint32_t>(escape - '0');
            for (int digits = 1; digits < 3 && at < line.size() && line[at] >= '0' && line[at] <= '7'; ++digits) {
                unit = unit * 8 + static_cast<std::uint32_t>(line[at++] - '0');
            }
            units.AddUnit(unit);
        } else {
            const std::string_view from = "nrtabefv";
            const char to[] = "\n\r\t\a\b\x1b\f\v";
            const std::size_t which = from.find(escape);
            units.AddUnit(static_cast<unsigned char>(which == std::string_view::npos ? escape : to[which]));
        }
    }
    return false;
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// The value a line after its name and "=" holds: its type and, for the two
// string types, its text. False for anything malformed.
bool ReadData(std::string_view line, std::size_t at, RegistryValue& value) {
    const std::string_view data = line.substr(at);
    std::size_t quote = 0;
    if (StartsWith(data, "\"")) {
        value.type = RegistryType::kString;
        quote = 0;
    } else if (StartsWith(data, "str(2):\"")) {
        value.type = RegistryType::kExpandString;
        quote = 7;
    } else if (StartsWith(data, "str(") || StartsWith(data, "dword:") || StartsWith(data, "hex")) {
        value.type = RegistryType::kOther;
        return true;
    } else {
        return false;
    }
    std::size_t position = at + quote + 1;
    if (!ReadEscaped(line, position, '"', value.data)) return false;
    // As stored: the text ends at its first NUL.
    value.data.resize(std::min(value.data.find(L'\0'), value.data.size()));
    return true;
}

// Whether hex data from `at` on goes on in the next line, as Wine reads
// it: only hex digits, commas and blanks up to a final "\".
bool HexGoesOn(std::string_view line, std::size_t at) {
    for (; at + 1 < line.size(); ++at) {
        const char c = line[at];
        if (HexValue(c) < 0 && c != ',' && c != ' ' && c != '\t') return false;
    }
    return at + 1 == line.size() && line[at] == '\\';
}

// Whether a value line's data goes on in the next line: Wine reads on only
// for hex data ("hex:", "hex(N):"), whose line ends in "\"; any other value
// ends with its line, whatever it ends in.
bool ValueGoesOn(std::string_view line) {
    if (line.empty() || line.back() != '\\') return false;
    std::size_t at = 1;
    std::wstring name;
    if (line[0] == '"' && !ReadEscaped(line, at, '"', name)) return false;
    if (line[0] != '"' && line[0] != '@') return false;
    if (at >= line.size() || line[at] != '=') return false;
    const std::string_view data = line.substr(at + 1);
    std::size_t colon = 0;
    if (StartsWith(data, "hex:")) {
        colon = 3;
    } else if (StartsWith(data, "hex(")) {
        colon = data.find("):", 4);
        if (colon == std::string_view::npos) return false;
        for (std::size_t i = 4; i < colon; ++i) {
            if (HexValue(data[i]) < 0) return false;
        }
        ++colon;
    } else {
        return false;
    }
    return HexGoesOn(line, at + 1 + colon + 1);
}

// A key line's name as written, up to its closing "]"; `plain` tells
// whether it holds no escape but "\\\\" (so that it can be compared as it
// stands). False when the line has no closing "]".
bool RawKeyName(std::string_view line, std::string_view& raw, bool& plain) {
    plain = true;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\') {
            if (i + 1 == line.size()) return false;
            plain = plain && line[i + 1] == '\\';
            ++i;
        } else if (line[i] == ']') {
            raw = line.substr(1, i - 1);
            return true;
        } else if (static_cast<unsigned char>(line[i]) >= 0x80) {
            plain = false;
        }
    }
    return false;
}

enum class KeyLineMatch { kSame, kOther, kUndecided };

// Whether a key line names a key whose ASCII name Wine writes as
// `asWritten`, compared as it stands without letter case: most lines of a
// big file are told apart by where their "]" stands. Undecided where an
// escape may make it ours; a byte past ASCII never can.
KeyLineMatch MatchKeyLine(std::string_view line, const WrittenPath& path) {
    const std::string_view asWritten = path.text;
    const std::size_t size = asWritten.size();
    if (line.size() <= size + 1 || line[size + 1] != ']') {
        // Another length as written: ours only through an escape that
        // shortens it. An escape writes one character as two or more, so a
        // name written shorter than ours is never ours; most lines end
        // there. Else after the few backslashes of the name before its "]"
        // (an escaped one is an escape).
        const std::size_t close = std::min(line.find(']', 1), line.size());
        if (close - 1 < path.decoded && line[close - 1] != '\\') return KeyLineMatch::kOther;
        for (std::size_t at = line.find('\\', 1); at < close; at = line.find('\\', at + 2)) {
            if (at + 1 >= line.size() || line[at + 1] != '\\') return KeyLineMatch::kUndecided;
        }
        return KeyLineMatch::kOther;
    }
    for (std::size_t i = 0; i < size; ++i) {
        const char c = line[1 + i];
        if (c == '\\' && (asWritten[i] != '\\' || line[2 + i] != '\\')) return KeyLineMatch::kUndecided;
        if (c == '\\') {
            ++i;  // both of a doubled backslash
            continue;
        }
        const auto lower = [](char x) { return x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x; };
        if (lower(c) != lower(asWritten[i])) return KeyLineMatch::kOther;
    }
    return KeyLineMatch::kSame;
}

// A path as Wine writes an ASCII one in a key line ("\\" doubled); false
// for one with a character past ASCII, which only a decoded name can match.
bool AsWritten(const std::wstring& path, WrittenPath& written) {
    written.text.clear();
    written.decoded = path.size();
    for (const wchar_t c : path) {
        if (c >= 0x80) return false;
        if (c == L'\\') written.text += '\\';
        written.text += static_cast<char>(c);
    }
    return true;
}

// Where the lines that end in "\\" just before the line at `lineStart`
// begin: that line's own start when the line before it does not end so.
std::size_t ValueChainStart(std::string_view text, std::size_t lineStart) {
    const auto endsInBackslash = [&](std::size_t lineEnd) {  // the "\n" ending the line before
        std::size_t last = lineEnd;
        if (last > 0 && text[last - 1] == '\r') --last;
        return last > 0 && text[last - 1] == '\\';
    };
    while (lineStart > 0 && endsInBackslash(lineStart - 1)) {
        const std::size_t before = text.rfind('\n', lineStart - 2 < lineStart ? lineStart - 2 : 0);
        lineStart = before == std::string_view::npos ? 0 : before + 1;
    }
    return lineStart;
}

}  // namespace

KeyLineFilter::KeyLineFilter(const std::vector<std::wstring>& keyPaths) {
    for (const std::wstring& path : keyPaths) {
        WrittenPath text;
        if (AsWritten(path, text)) {
            written_.push_back(std::move(text));
        } else {
            allAscii_ = false;
        }
    }
}

bool KeyLineFilter::MayName(std::string_view keyLine) const {
    if (!allAscii_) return true;
    return std::any_of(written_.begin(), written_.end(),
                       [&](const WrittenPath& path) { return MatchKeyLine(keyLine, path) != KeyLineMatch::kOther; });
}

std::map<std::wstring, std::vector<RegistryValue>> ReadRegistryKeys(std::string_view fileText,
                                                                    const std::vector<std::wstring>& keyPaths,
                                                                    bool stopOnceRead) {
    std::map<std::wstring, std::wstring> wanted;  // upper-case path -> path as asked
    for (const std::wstring& path : keyPaths) wanted[AsciiUpper(path)] = path;
    std::map<std::wstring, std::vector<RegistryValue>> found;
    // The ASCII paths as Wine writes them ("\\" doubled), to be compared
    // with a plain key line as it stands: most lines of a big file are
    // passed over without decoding anything.
    std::vector<std::pair<WrittenPath, const std::wstring*>> written;
    for (const std::wstring& path : keyPaths) {
        WrittenPath text;
        if (AsWritten(path, text)) written.emplace_back(std::move(text), &path);
    }
    const bool allAscii = written.size() == keyPaths.size();

    std::vector<RegistryValue>* current = nullptr;  // the wanted key being read
    std::size_t keysRead = 0;                       // wanted keys whose section has ended
    bool continued = false;                         // the last line ended in "\"
    const std::string_view text = fileText;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // A value line that ends in "\" goes on (hex data does): the lines
        // after it are part of it, whatever they hold.
        if (continued) {
            continued = HexGoesOn(line, 0);
            continue;
        }
        if (line.empty()) continue;
        continued = ValueGoesOn(line);

        if (line[0] == '[') {
            // Wine writes each key once: past the last one wanted, the rest
            // of a big file need not be read.
            if (current != nullptr && stopOnceRead && ++keysRead == wanted.size()) return found;
            current = nullptr;
            bool undecided = !allAscii;
            for (const auto& [asWritten, path] : written) {
                const KeyLineMatch match = MatchKeyLine(line, asWritten);
                if (match == KeyLineMatch::kSame) current = &found[*path];
                undecided = undecided || match == KeyLineMatch::kUndecided;
            }
            // A name with escapes in it: decoded, then compared.
            std::string_view raw;
            bool plain = false;
            std::size_t at = 1;
            std::wstring name;
            if (current == nullptr && undecided && RawKeyName(line, raw, plain) && ReadEscaped(line, at, ']', name)) {
                const auto match = wanted.find(AsciiUpper(name));
                if (match != wanted.end()) current = &found[match->second];
            }
            // Not wanted: on to the next key line. A line that begins with
            // "[" may still be a hex value's next line: then its value is
            // read from its first line, as for a key that is wanted, so that
            // the answer never depends on which keys are asked for.
            if (current == nullptr) {
                std::size_t next = end;
                while ((next = text.find('[', next)) != std::string_view::npos && text[next - 1] != '\n') ++next;
                start = next == std::string_view::npos ? text.size() : std::max(ValueChainStart(text, next), end + 1);
            }
            continue;
        }
        if (current == nullptr || (line[0] != '"' && line[0] != '@')) continue;

        RegistryValue value{};
        std::size_t at = 1;
        if (line[0] == '"' && !ReadEscaped(line, at, '"', value.name)) continue;
        if (at >= line.size() || line[at] != '=') continue;
        if (!ReadData(line, at + 1, value)) continue;
        current->push_back(std::move(value));
    }
    return found;
}

const RegistryValue* FindRegistryValue(const std::vector<RegistryValue>& values, const std::wstring& name) {
    const std::wstring wanted = AsciiUpper(name);
    const RegistryValue* last = nullptr;
    for (const RegistryValue& value : values) {
        if (AsciiUpper(value.name) == wanted) last = &value;
    }
    return last;
}

bool ExpandVariables(const std::wstring& text, const std::map<std::wstring, std::wstring>& variables,
                     std::wstring& expanded) {
    expanded.clear();
    const auto add = [&](const std::wstring& piece, std::size_t from, std::size_t count) {
        if (expanded.size() + count > kMaxExpandedLength) {
            expanded.append(piece, from, kMaxExpandedLength - expanded.size());
            return false;
        }
        expanded.append(piece, from, count);
        return true;
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t close = text[i] == L'%' ? text.find(L'%', i + 1) : std::wstring::npos;
        if (close == std::wstring::npos) {
            if (!add(text, i++, 1)) return false;
            continue;
        }
        const auto known = variables.find(AsciiUpper(text.substr(i + 1, close - i - 1)));
        if (known == variables.end()) {
            // Not known: the "%" stays, and the closing one may open a name.
            if (!add(text, i, close - i)) return false;
            i = close;
            continue;
        }
        if (!add(known->second, 0, known->second.size())) return false;
        i = close + 1;
    }
    return true;
}

}  // namespace platform
