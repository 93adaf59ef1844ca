/*
 * Pins how ParseLink takes a link apart: the first six characters are dropped, the rest is cut
 * into password, host, port and version, and percent escapes in the first three are decoded after
 * the cut. Two tables of links drive most of it, one covering the grammar and its failures, the
 * other links as browsers encode them. The last two tests cover the dropped prefix: its content is
 * ignored, but a text too short to hold it is refused with another error number than a link whose
 * pieces are missing.
 */
#include <gtest/gtest.h>

#include "mdlLauncher.h"
#include "platform/Platform.h"

namespace {

using mdlLauncher::ConnectRequest;
using mdlLauncher::ParseLink;

struct LinkCase {
    const wchar_t* afterScheme;
    const wchar_t* host;
    const wchar_t* port;  // nullptr: the default port
    bool use124;
    const wchar_t* password;
    int error;  // 0: parses
};

// H, N, M, P, V and X as in the README's "Links", with concrete texts.
const LinkCase kLinks[] = {
    {L"play.example.net/1.24", L"play.example.net", nullptr, true, L"", 0},
    {L"h/1.23", L"h", nullptr, false, L"", 0},
    {L"h:2302/1.24", L"h", L"2302", true, L"", 0},
    {L"pw@h:2302/1.24", L"h", L"2302", true, L"pw", 0},
    {L"@h/v", L"h", nullptr, true, L"", 0},
    {L"h/", L"h", nullptr, true, L"", 0},
    {L"h/123", L"h", nullptr, false, L"", 0},
    {L"h/beta23rc", L"h", nullptr, false, L"", 0},
    {L"h/1.2.3", L"h", nullptr, true, L"", 0},
    {L"h:2302/v/x", L"h", L"2302", true, L"", 0},
    {L"h:2302/v/", L"h", L"2302", true, L"", 0},
    {L"h:2302:99/v", L"h", L"2302", true, L"", 0},
    {L"h:/v", L"h", L"", true, L"", 0},
    {L":2302/v", L"", L"2302", true, L"", 0},
    {L"h/v:99", L"h", nullptr, true, L"", 0},
    {L"pw@h/v@x", L"h", nullptr, true, L"pw", 0},
    {L"a/b@h/v", L"h", nullptr, true, L"a/b", 0},
    {L"h//123", L"h", nullptr, true, L"", 0},
    {L"h/1.24-23", L"h", nullptr, false, L"", 0},
    {L"h:port/1.24", L"h", L"port", true, L"", 0},
    // Nothing is trimmed or checked.
    {L" h : 1 /1.24", L" h ", L" 1 ", true, L"", 0},
    // Cut first, decoded after: escaped separators stay inside their member.
    {L"p%40w@h%3A1/1.24", L"h:1", nullptr, true, L"p@w", 0},
    {L"a%2Fb%3Ac@h%2Fx:1%2F2/1.24", L"h/x", L"1/2", true, L"a/b:c", 0},
    // The version segment is read as written.
    {L"h/%32%33", L"h", nullptr, true, L"", 0},
    {L"h/1.%323", L"h", nullptr, false, L"", 0},
    {L"%2D%2Dexec:%20/1.24", L"--exec", L" ", true, L"", 0},
    {L"caf\u00e9@\u00fcber.example:1/1.23", L"\u00fcber.example", L"1", false, L"caf\u00e9", 0},
    // Words after the link stay in the last piece they reach.
    {L"h:1/1.24 --extra words", L"h", L"1", true, L"", 0},
    {L"h:1/1.2 3", L"h", L"1", true, L"", 0},
    {L"pw@h@x/v", nullptr, nullptr, true, nullptr, 9},
    {L"h/v@x", nullptr, nullptr, true, nullptr, 9},
    {L"h", nullptr, nullptr, true, nullptr, 9},
    {L"", nullptr, nullptr, true, nullptr, 9},
    {L"pw@", nullptr, nullptr, true, nullptr, 9},
};

// The rows fix the order of the cuts: "@" first, then "/", then ":". "a/b@h/v" therefore keeps
// "a/b" as its password, and "h/v@x" fails because the piece after "@" is "x", which has no "/".
// The version is 1.23 when its segment holds "23" anywhere, so "h/beta23rc" selects it while
// "h/1.2.3" falls to 1.24.
TEST(LinkParser, TakesEveryFormOfLinkApart) {
    for (const LinkCase& c : kLinks) {
        const std::wstring link = std::wstring(L"vo4://") + c.afterScheme;
        SCOPED_TRACE(testing::Message() << "after the scheme: \"" << c.afterScheme << "\"");
        if (c.error != 0) {
            try {
                ParseLink(link);
                // Reached only when nothing was raised; without it a link that wrongly parses
                // would pass unnoticed.
                ADD_FAILURE() << "parsed";
            } catch (const platform::RuntimeError& error) {
                EXPECT_EQ(error.number, c.error);
                EXPECT_EQ(error.description, L"Subscript out of range");
            }
            // The expected texts of a failing row are null pointers, so the comparisons below must
            // not run for it.
            continue;
        }
        const ConnectRequest request = ParseLink(link);
        EXPECT_EQ(request.Host, c.host);
        // "h/1.23" names no port and gets 10052, while "h:/v" has a colon with nothing after it
        // and keeps an empty port.
        EXPECT_EQ(request.Port, c.port == nullptr ? L"10052" : c.port);
        EXPECT_EQ(request.UseVersion124, c.use124);
        EXPECT_EQ(request.Password, c.password);
    }
}

// Links as Firefox and Chromium hand them to a desktop handler, and what
// the game must receive from them.
TEST(LinkParser, DecodesLinksAsBrowsersSendThem) {
    const struct {
        const wchar_t* sent;
        const wchar_t* host;
        const wchar_t* port;
        const wchar_t* password;
    } cases[] = {
        {L"vo4://se%20cret@play.example.net:2302/1.24", L"play.example.net", L"2302", L"se cret"},
        {L"vo4://se%22cret@play.example.net:2302/1.24", L"play.example.net", L"2302", L"se\"cret"},
        {L"vo4://s%C3%BCcret@play.example.net:2302/1.24", L"play.example.net", L"2302", L"s\u00fccret"},
        {L"vo4://se%3Ccr%3Eet@play.example.net:2302/1.24", L"play.example.net", L"2302", L"se<cr>et"},
        {L"vo4://se%5Ccret@play.example.net:2302/1.24", L"play.example.net", L"2302", L"se\\cret"},
        {L"vo4://se%40cret@play.example.net:2302/1.24", L"play.example.net", L"2302", L"se@cret"},
        {L"vo4://secret@pl%C3%A4y.example.net/1.24", L"pl\u00e4y.example.net", L"10052", L"secret"},
        {L"vo4://se%2520cret@h:1/1.24", L"h", L"1", L"se%20cret"},
        {L"vo4://se#c?r&et@h:1/1.24", L"h", L"1", L"se#c?r&et"},
        {L"vo4://100%@h:1/1.24", L"h", L"1", L"100%"},
    };
    // Decoding happens once: in "se%2520cret" the "%25" becomes "%" and the "20" after it stays,
    // giving "se%20cret". The "%" of "100%@" has no hex digits after it and stays as written.
    for (const auto& c : cases) {
        const ConnectRequest request = ParseLink(c.sent);
        EXPECT_EQ(request.Host, c.host) << c.sent;
        EXPECT_EQ(request.Port, c.port) << c.sent;
        EXPECT_EQ(request.Password, c.password) << c.sent;
        EXPECT_TRUE(request.UseVersion124);
    }
}

TEST(LinkParser, NeverLooksAtTheScheme) {
    for (const wchar_t* scheme : {L"abc://", L"VO4://", L"xxxxxx", L"vo5:/\\"}) {
        const ConnectRequest request = ParseLink(std::wstring(scheme) + L"pw@h:1/1.23");
        EXPECT_EQ(request.Host, L"h");
        EXPECT_EQ(request.Port, L"1");
        EXPECT_FALSE(request.UseVersion124);
        EXPECT_EQ(request.Password, L"pw");
    }
}

TEST(LinkParser, TextShorterThanTheSchemeIsAnInvalidArgument) {
    for (const wchar_t* text : {L"vo4:/", L" ", L"a"}) {
        try {
            ParseLink(text);
            ADD_FAILURE() << "parsed \"" << text << "\"";
        } catch (const platform::RuntimeError& error) {
            EXPECT_EQ(error.number, 5);
            EXPECT_EQ(error.description, L"Invalid procedure call or argument");
        }
    }
}

}  // namespace
