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

// The number in decimal, as "Run-Time Error" messages write it.
std::wstring DecimalText(long long number);

inline bool Contains(const std::wstring& text, const std::wstring& what) {
    return text.find(what) != std::wstring::npos;
}

}  // namespace platform
