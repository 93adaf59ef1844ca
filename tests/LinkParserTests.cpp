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

// H, N, M, P, V and X as in the link grammar, with concrete texts.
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
    // Nothing is trimmed, decoded or checked.
    {L" h : 1 /1.24", L" h ", L" 1 ", true, L"", 0},
    {L"p%40w@h%3A1/1.24", L"h%3A1", nullptr, true, L"p%40w", 0},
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

TEST(LinkParser, TakesEveryLinkOfTheGrammarApart) {
    for (const LinkCase& c : kLinks) {
        const std::wstring link = std::wstring(L"vo4://") + c.afterScheme;
        SCOPED_TRACE(testing::Message() << "after the scheme: \"" << c.afterScheme << "\"");
        if (c.error != 0) {
            try {
                ParseLink(link);
                ADD_FAILURE() << "parsed";
            } catch (const platform::RuntimeError& error) {
                EXPECT_EQ(error.number, c.error);
                EXPECT_EQ(error.description, L"Subscript out of range");
            }
            continue;
        }
        const ConnectRequest request = ParseLink(link);
        EXPECT_EQ(request.Host, c.host);
        EXPECT_EQ(request.Port, c.port == nullptr ? L"10052" : c.port);
        EXPECT_EQ(request.UseVersion124, c.use124);
        EXPECT_EQ(request.Password, c.password);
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
