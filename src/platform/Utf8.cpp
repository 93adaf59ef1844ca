/*
 * Converts text between UTF-8 bytes and std::wstring, replacing what is ill-formed instead of
 * failing. Each direction is a single pass that copies runs of ASCII in bulk and takes other
 * characters singly. Decoding builds a code point from its lead and following bytes, and Append
 * stores it in one or two wchar_t. Encoding joins surrogate pairs first where wchar_t has 16 bits,
 * then picks the byte count by the code point's size. No state outlives a call, so a sequence
 * split over two calls is not joined.
 */
#include "platform/Utf8.h"

#include <cstdint>

namespace platform {

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr bool kUtf16 = sizeof(wchar_t) == 2;

// Expects at most U+10FFFF, which the decoder's lead and range checks ensure. With a 16-bit
// wchar_t, U+1F600 leaves 0xF600 after the subtraction and is stored as D83D DE00.
void Append(std::wstring& text, std::uint32_t codePoint) {
    if (kUtf16 && codePoint > 0xFFFF) {
        codePoint -= 0x10000;
        text += static_cast<wchar_t>(0xD800 + (codePoint >> 10));
        text += static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
        text += static_cast<wchar_t>(codePoint);
    }
}

}  // namespace

std::wstring FromUtf8(const std::string& bytes) {
    // Well-formed sequences as Unicode's table of them has it; anything else
    // is replaced one maximal subpart at a time.
    std::wstring text;
    // Never more characters than bytes: one allocation, not one per doubling.
    text.reserve(bytes.size());
    // Read as unsigned, since a signed char would make bytes from 0x80 up negative and break the
    // range tests.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned lead = p[i];
        if (lead < 0x80) {
            // A run of ASCII at once: most of a path or a settings file.
            std::size_t end = i + 1;
            while (end < n && p[end] < 0x80) ++end;
            const std::size_t at = text.size();
            text.resize(at + (end - i));
            for (std::size_t k = i; k < end; ++k) text[at + (k - i)] = static_cast<wchar_t>(p[k]);
            i = end;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        unsigned low = 0x80, high = 0xBF;  // what the next byte may be
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            // A stray continuation byte, C0, C1 or F5 and above can start no sequence, so it is
            // replaced alone.
            Append(text, kReplacement);
            ++i;
            continue;
        }
        std::size_t taken = 1;
        for (; taken < length && i + taken < n; ++taken) {
            const unsigned next = p[i + taken];
            if (next < low || next > high) break;
            codePoint = codePoint << 6 | (next & 0x3F);
            // Only the second byte has a narrowed range; later ones may be any continuation byte.
            low = 0x80;
            high = 0xBF;
        }
        Append(text, taken == length ? codePoint : kReplacement);
        // A byte that broke the sequence is not counted, so it is read again as a lead: E2 82 41
        // gives U+FFFD, then "A".
        i += taken;
    }
    return text;
}

std::string ToUtf8(const std::wstring& text) {
    std::string bytes;
    // Paths and words are mostly ASCII: room for that at once.
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<std::uint32_t>(text[i]) < 0x80) {
            std::size_t end = i + 1;
            while (end < text.size() && static_cast<std::uint32_t>(text[end]) < 0x80) ++end;
            const std::size_t at = bytes.size();
            bytes.resize(at + (end - i));
            for (std::size_t k = i; k < end; ++k) bytes[at + (k - i)] = static_cast<char>(text[k]);
            // One short of the run's end, because the loop's own increment adds the last step.
            i = end - 1;
            continue;
        }
        auto codePoint = static_cast<std::uint32_t>(text[i]);
        if (kUtf16 && codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size() &&
            static_cast<std::uint32_t>(text[i + 1]) >= 0xDC00 && static_cast<std::uint32_t>(text[i + 1]) <= 0xDFFF) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (static_cast<std::uint32_t>(text[++i]) - 0xDC00);
        } else if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            // Where wchar_t is wider than 16 bits, both halves of a surrogate pair end here, each
            // replaced separately.
            codePoint = kReplacement;
        }
        if (codePoint < 0x80) {
            bytes += static_cast<char>(codePoint);
        } else if (codePoint < 0x800) {
            bytes += static_cast<char>(0xC0 | codePoint >> 6);
            bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            // For example, U+20AC becomes E2 82 AC.
            bytes += static_cast<char>(0xE0 | codePoint >> 12);
            bytes += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | codePoint >> 18);
            bytes += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
            bytes += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
    }
    return bytes;
}

}  // namespace platform
