#include "platform/Text.h"

#include <cstdint>
#include <cstring>

#include "platform/RuntimeError.h"
#include "platform/Utf8.h"

namespace platform {

std::wstring DropLeft(const std::wstring& text, std::size_t count) {
    if (count > text.size()) RaiseError(kInvalidArgument);
    return text.substr(count);
}

Pieces Split(const std::wstring& text, const std::wstring& separator) {
    Pieces pieces;
    if (text.empty()) return pieces;
    if (separator.empty()) return Pieces{text};
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::wstring::npos; start = at + separator.size()) {
        pieces.push_back(text.substr(start, at - start));
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::wstring Piece(const Pieces& pieces, std::size_t index) {
    if (index >= pieces.size()) RaiseError(kSubscriptOutOfRange);
    return pieces[index];
}

namespace {
// Category Cf as Unicode 17.0 has it, in ranges, first and last.
constexpr char32_t kFormatCharacters[][2] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// Default_Ignorable_Code_Point as Unicode 17.0 has it: what a text shows
// nothing of where it is not understood, Cf's invisible ones and more
// (variation selectors, fillers, the combining grapheme joiner).
constexpr char32_t kDefaultIgnorable[][2] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
    {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

template <std::size_t N>
bool InRanges(char32_t c, const char32_t (&ranges)[N][2]) {
    for (const auto& range : ranges) {
        if (c >= range[0] && c <= range[1]) return true;
    }
    return false;
}

bool IsControlOrFormat(char32_t c) {
    // The controls: C0, DEL and C1 (NEL among them, a line end to some), and
    // the line and paragraph separators, line ends to others.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || InRanges(c, kFormatCharacters);
}

// Whether any character of the text is one the test takes; a UTF-16
// surrogate pair counts as the character it stands for.
template <typename Test>
bool HoldsCharacter(const std::wstring& text, Test test) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        // Only UTF-16 holds pairs; where wchar_t is a code point, none comes
        // from decoding.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const char32_t low = static_cast<char32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (test(c)) return true;
    }
    return false;
}
}  // namespace

bool HoldsControlOrFormatCharacter(const std::wstring& text) {
    return HoldsCharacter(text, IsControlOrFormat);
}

bool HoldsInvisibleCharacter(const std::wstring& text) {
    return HoldsCharacter(text, [](char32_t c) { return IsControlOrFormat(c) || InRanges(c, kDefaultIgnorable); });
}

std::wstring AsciiLower(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

std::string AsciiLower(std::string text) {
    // Eight bytes at a time: a Steam file's keys may run to megabytes. A
    // byte's high bit is set in `atLeastA` from 'A' up and in `pastZ` past
    // 'Z' (no carry crosses bytes), never for a byte that has it already.
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = kOnes * 0x80;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        const std::uint64_t low = word & ~kHighs;
        const std::uint64_t atLeastA = low + kOnes * (0x80 - 'A'), pastZ = low + kOnes * (0x80 - 'Z' - 1);
        word |= ((atLeastA ^ pastZ) & ~word & kHighs) >> 2;
        std::memcpy(text.data() + at, &word, 8);
    }
    for (; at < text.size(); ++at) {
        char& c = text[at];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::wstring AsciiUpper(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return text;
}

std::wstring PercentDecode(const std::wstring& text) {
    if (text.find(L'%') == std::wstring::npos) return text;
    std::wstring decoded;
    std::string bytes;  // the run of escapes being read
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == L'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 3;
            continue;
        }
        // Characters written as themselves are whole already: only the
        // escaped bytes are UTF-8.
        decoded += FromUtf8(bytes);
        bytes.clear();
        decoded += text[i++];
    }
    return decoded += FromUtf8(bytes);
}

std::wstring DecimalText(long long number) {
    // By hand: std::to_wstring brings a whole printf into the Windows program.
    const bool negative = number < 0;
    unsigned long long rest =
        negative ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + rest % 10));
        rest /= 10;
    } while (rest != 0);
    return negative ? L"-" + digits : digits;
}

std::wstring ReplaceAll(const std::wstring& text, const std::wstring& what, const std::wstring& with) {
    if (what.empty()) return text;
    std::wstring result;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(what, start)) != std::wstring::npos; start = at + what.size()) {
        result.append(text, start, at - start).append(with);
    }
    return result.append(text, start);
}

}  // namespace platform
