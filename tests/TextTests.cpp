// The shared text conversions: UTF-8 and percent escapes. Run on both
// builds, so that a code point beyond U+FFFF is checked as UTF-16 too.
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "platform/Utf8.h"

namespace {

// The character between two letters, as either width of wchar_t holds it.
std::wstring Between(char32_t c) {
    std::wstring around = L"a";
    if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
        around += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        around += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        around += static_cast<wchar_t>(c);
    }
    return around + L"b";
}

const std::wstring r = L"\uFFFD";

TEST(Utf8, EachMaximalSubpartOfBadUtf8IsOneReplacement) {
    const struct {
        const char* bytes;
        std::wstring text;
    } cases[] = {
        {"a\xC3\xA9\xE4\xB8\x96\xF0\x9F\x98\x80", L"a\u00e9\u4e16\U0001F600"},
        {"\xC0\xAF", r + r},                  // overlong: C0 is never a lead
        {"\xED\xA0\x80", r + r + r},          // a surrogate: ED takes 80..9F only
        {"\xE0\x80\xAF", r + r + r},          // overlong: E0 takes A0..BF only
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xF5\x80", r + r},
        {"\xE2\x82", r},  // cut short: one for the whole start
        {"\xE2\x82x", r + L"x"},
        {"\xF0\x9F\x98", r},
        {"\xF0\x9F\x98\xF0\x9F\x98\x80", r + L"\U0001F600"},
        {"\x80\xBF", r + r},  // lone continuation bytes
        {"\xFF\xC3(x", r + r + L"(x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FromUtf8(c.bytes), c.text) << testing::PrintToString(c.bytes);
        // Whatever came in, what goes out again is well-formed and the same.
        EXPECT_EQ(platform::FromUtf8(platform::ToUtf8(c.text)), c.text);
    }
}

TEST(PercentDecode, DecodesWellFormedEscapesAsUtf8AndLeavesTheRestAsWritten) {
    const struct {
        const wchar_t* encoded;
        std::wstring decoded;
    } cases[] = {
        {L"se%20cret", L"se cret"},
        {L"se%22cret", L"se\"cret"},
        {L"s%C3%BCcret", L"s\u00fccret"},
        {L"s%c3%bccret", L"s\u00fccret"},  // either letter case
        {L"s%C3%bCcret", L"s\u00fccret"},
        {L"se%3Ccr%3Eet", L"se<cr>et"},
        {L"se%5Ccret", L"se\\cret"},
        {L"se%40cret%2F%3A", L"se@cret/:"},
        {L"%F0%9F%8E%AE", L"\U0001F3AE"},
        {L"%0D%0A%09", L"\r\n\t"},
        {L"a%00b", std::wstring(L"a\0b", 3)},
        // Decoded once: an escaped "%" stays a "%".
        {L"100%25", L"100%"},
        {L"%2541", L"%41"},
        // Not two hex digits after it: the "%" stays.
        {L"100%", L"100%"},
        {L"%4", L"%4"},
        {L"%zz%4g%", L"%zz%4g%"},
        {L"%%41", L"%A"},
        {L"%\u00e9%41", L"%\u00e9A"},
        // Bytes that are no UTF-8: a replacement per maximal subpart.
        {L"%C3", r},
        {L"%C0%AF", r + r},
        {L"%ED%A0%80", r + r + r},
        {L"%E2%82x", r + L"x"},
        {L"%FF%FE", r + r},
        // Characters written as themselves are never bytes of a sequence.
        {L"\u00fc%C3%BC", L"\u00fc\u00fc"},
        {L"%C3\u00bc", r + L"\u00bc"},
        {L"%C3%20%BC", r + L" " + r},
        // Nothing to decode: unchanged.
        {L"plain-text.example:2302", L"plain-text.example:2302"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::PercentDecode(c.encoded), c.decoded) << c.encoded;
}

TEST(HoldsControlOrFormatCharacter, EachRangeOfCategoryCfAndNothingBesideIt) {
    // Each range's ends, and the characters just outside them (none of which
    // is Cf, and none a control). The join page's grammar test asks every Cf
    // character of Node.js' own Unicode data of the program itself.
    const char32_t ranges[][2] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const auto& range : ranges) {
        for (const char32_t c : {range[0], range[1]}) {
            EXPECT_TRUE(platform::HoldsControlOrFormatCharacter(Between(c))) << std::hex << static_cast<unsigned>(c);
        }
        for (const char32_t c : {range[0] - 1, range[1] + 1}) {
            // The paragraph separator beside the bidi controls is a line end.
            if (c == 0x2029) continue;
            EXPECT_FALSE(platform::HoldsControlOrFormatCharacter(Between(c))) << std::hex << static_cast<unsigned>(c);
        }
    }
    // The controls, and what a password may hold beside them.
    EXPECT_TRUE(platform::HoldsControlOrFormatCharacter(std::wstring(L"a\0b", 3)));
    EXPECT_TRUE(platform::HoldsControlOrFormatCharacter(L"\x1F"));
    EXPECT_TRUE(platform::HoldsControlOrFormatCharacter(L"\x7F"));
    for (const wchar_t* c1 : {L"h\u0080x", L"h\u0085x", L"h\u009Fx", L"h\u2028x", L"h\u2029x"}) {
        EXPECT_TRUE(platform::HoldsControlOrFormatCharacter(c1));
    }
    EXPECT_FALSE(platform::HoldsControlOrFormatCharacter(L" ~\u00a0\u00ff\U0001F3AE"));
    EXPECT_FALSE(platform::HoldsControlOrFormatCharacter(L""));
}

TEST(HoldsInvisibleCharacter, EachRangeOfDefaultIgnorableAndNothingBesideIt) {
    // Default_Ignorable_Code_Point's runs as Unicode has them; the join
    // page's grammar test asks each end of Node.js' own of the program.
    const char32_t ranges[][2] = {
        {0x034F, 0x034F}, {0x115F, 0x1160}, {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F}, {0xFFA0, 0xFFA0}, {0xE0000, 0xE0FFF}, {0x200B, 0x200F},
    };
    for (const auto& range : ranges) {
        for (const char32_t c : {range[0], range[1]}) {
            EXPECT_TRUE(platform::HoldsInvisibleCharacter(Between(c))) << std::hex << static_cast<unsigned>(c);
        }
        for (const char32_t c : {range[0] - 1, range[1] + 1}) {
            EXPECT_FALSE(platform::HoldsInvisibleCharacter(Between(c))) << std::hex << static_cast<unsigned>(c);
        }
    }
    // Every control and format character too; the Cf test alone keeps
    // what only this one takes.
    EXPECT_TRUE(platform::HoldsInvisibleCharacter(L"a\uFEFFb"));
    EXPECT_TRUE(platform::HoldsInvisibleCharacter(L"a\u0085b"));
    EXPECT_TRUE(platform::HoldsInvisibleCharacter(L"a\u0600b"));
    EXPECT_FALSE(platform::HoldsControlOrFormatCharacter(L"a\u034F\uFE0F\u3164b"));
    EXPECT_FALSE(platform::HoldsInvisibleCharacter(L"pla\u0443.\u2800\u0338\U0001F3AE"));
}

}  // namespace
