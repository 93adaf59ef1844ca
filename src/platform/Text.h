// The runtime's text operations that the logic is written in. They fail the
// way the logic expects: dropping more characters than a text has raises 5,
// asking for a piece that a split did not yield raises 9.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

using Pieces = std::vector<std::wstring>;

// The text without its first `count` characters.
std::wstring DropLeft(const std::wstring& text, std::size_t count);

// Every piece between occurrences of `separator`, empty ones kept; an empty
// text gives no pieces at all.
Pieces Split(const std::wstring& text, const std::wstring& separator);

// Piece `index` of a split, as a copy: a split is often a temporary.
std::wstring Piece(const Pieces& pieces, std::size_t index);

// `text` with every occurrence of `what` replaced by `with`.
std::wstring ReplaceAll(const std::wstring& text, const std::wstring& what, const std::wstring& with);

// Every well-formed %HH (either letter case) replaced by the byte it stands
// for, each run of such bytes read as UTF-8 (an ill-formed part becomes
// U+FFFD); a "%" without two hex digits after it stays as written, and a
// text without "%" comes back unchanged.
std::wstring PercentDecode(const std::wstring& text);

// Whether the text holds a character that shows nothing of itself: a
// control (NUL to U+001F, DEL to U+009F), a line or paragraph separator
// (U+2028, U+2029) or a format character, Unicode's category Cf
// (the bidi controls, the zero-width ones, U+FEFF, the tags). A UTF-16
// surrogate pair counts as the character it stands for.
bool HoldsControlOrFormatCharacter(const std::wstring& text);

// The same, or a character Unicode says a text may show nothing of
// (Default_Ignorable_Code_Point: variation selectors, Hangul fillers, the
// combining grapheme joiner besides Cf's): for a host, which must read as
// it is shown.
bool HoldsInvisibleCharacter(const std::wstring& text);

// The number in decimal, as "Run-Time Error" messages write it.
std::wstring DecimalText(long long number);

inline bool Contains(const std::wstring& text, const std::wstring& what) {
    return text.find(what) != std::wstring::npos;
}

inline bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
inline bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A blank as Windows' command line and the INI files count one.
inline bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// The value of a hexadecimal digit, either case; -1 for anything else.
template <typename Char>
int HexValue(Char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ASCII letters in the other case, anything else as it is: the case that
// Windows' file names and the registry ignore.
std::wstring AsciiLower(std::wstring text);
std::string AsciiLower(std::string text);
std::wstring AsciiUpper(std::wstring text);

// Without leading and trailing blanks, tabs and carriage returns.
template <typename String>
String Trim(const String& text) {
    using Char = typename String::value_type;
    const Char blanks[] = {' ', '\t', '\r', 0};
    const auto first = text.find_first_not_of(blanks);
    if (first == String::npos) return String();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace platform
