#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameLineProperty.h"
#include "LinkGenerator.h"
#include "fake/FakePlatform.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/WindowsCommandLine.h"

namespace {

using Args = std::vector<std::wstring>;
using platform::QuoteArgument;
using platform::SplitCommandLine;

TEST(WindowsArgv, SplitsTheDocumentedExamplesAsWindowsDoes) {
    struct Case {
        const wchar_t* line;
        Args args;  // after the program's name
    };
    const Case cases[] = {
        {LR"("a b c" d e)", {L"a b c", L"d", L"e"}},
        {LR"("ab\"c" "\\" d)", {LR"(ab"c)", LR"(\)", L"d"}},
        {LR"(a\\\b d"e f"g h)", {LR"(a\\\b)", L"de fg", L"h"}},
        {LR"(a\\\"b c d)", {LR"(a\"b)", L"c", L"d"}},
        {LR"(a\\\\"b c" d e)", {LR"(a\\b c)", L"d", L"e"}},
        // Here the C runtime since 2008 keeps quoting; CommandLineToArgvW ends it.
        {LR"(a"b"" c d)", {LR"(ab")", L"c", L"d"}},
        {L"  a\t\tb  ", {L"a", L"b"}},
        {LR"("" x)", {L"", L"x"}},
        {LR"(a""""b)", {LR"(a"b)"}},
        {LR"(a""b c)", {L"ab", L"c"}},
        {LR"("a""b" c)", {LR"(a"b c)"}},
    };
    for (const Case& c : cases) {
        Args expected = c.args;
        expected.insert(expected.begin(), L"prog");
        EXPECT_EQ(SplitCommandLine(std::wstring(L"prog ") + c.line), expected) << c.line;
    }
}

TEST(WindowsArgv, TheProgramsNameOnlyGroupsQuotes) {
    const struct {
        const wchar_t* line;
        Args args;
    } cases[] = {
        {LR"("C:\Program Files\vo4.exe" -x)", {LR"(C:\Program Files\vo4.exe)", L"-x"}},
        {LR"(C:\Program Files\vo4.exe -x)", {LR"(C:\Program)", LR"(Files\vo4.exe)", L"-x"}},
        {LR"(C:\dir\ -x)", {LR"(C:\dir\)", L"-x"}},
        {LR"("a b"c d)", {L"a b", L"c", L"d"}},
        {L" -connect", {L"", L"-connect"}},
        {L"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(WindowsArgv, QuotesOnlyWhatNeedsIt) {
    const struct {
        const wchar_t* argument;
        const wchar_t* quoted;
    } cases[] = {
        {L"play.example.net:2302", L"play.example.net:2302"},
        {LR"(-password=a\b\\c)", LR"(-password=a\b\\c)"},
        {L"", LR"("")"},
        {L"a b", LR"("a b")"},
        {L"a\tb", L"\"a\tb\""},
        {L"a\vb", L"\"a\vb\""},
        {LR"(a"b)", LR"("a\"b")"},
        {LR"(a\"b)", LR"("a\\\"b")"},
        {LR"(a b\)", LR"("a b\\")"},
        {LR"(a b\\)", LR"("a b\\\\")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << c.argument;
        EXPECT_EQ(SplitCommandLine(std::wstring(L"p ") + QuoteArgument(c.argument)), (Args{L"p", c.argument}));
    }
}

TEST(WindowsArgv, KnowsWhenTheStoredCommandRunsThroughCmd) {
    const struct {
        const wchar_t* stored;
        bool throughCmd;
    } cases[] = {
        {LR"(C:\Games\VO4\start-vo4.bat)", true},
        {LR"(C:\Games\VO4\START.BAT)", true},
        {LR"(C:\Games\VO4\start.Cmd)", true},
        {LR"(C:\Games\VO4\start.bat.. .)", true},  // Windows drops trailing dots and blanks
        {LR"("C:\Program Files\VO4\start.bat")", true},
        {LR"("C:\Program Files\VO4\start.bat" -windowed)", true},
        {LR"(C:\Program Files\VO4\start.bat)", true},
        {LR"(C:\Games\a.bat b\vo4.exe)", true},  // Windows tries "C:\Games\a.bat" first
        {LR"(C:\Windows\System32\CMD.EXE /c C:\Games\vo4.exe)", true},
        {LR"(cmd /c vo4.exe)", true},
        {LR"(C:\Games\VO4\vo4.exe)", false},
        {LR"("C:\Games\a.bat b\vo4.exe")", false},
        {LR"(C:\Games\VO4\vo4.exe -log=start.bat)", true},  // tried on when vo4.exe is gone
        {LR"("C:\Games\VO4\vo4.exe" -log=start.bat)", false},
        {LR"(C:\Games\batch\vo4.exe)", false},
        {LR"(C:\Games\vo4.bat.exe)", false},
        {LR"(C:\Games\mycmd.exe)", false},
        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::MayRunThroughCmd(c.stored), c.throughCmd) << c.stored;
}

TEST(GameCommandLine, ABatchWrapperGetsOnlyTextsThatCmdReadsNothingIn) {
    const std::wstring wrapper = LR"(C:\Games\VO4\start-vo4.bat)";
    // A plain link reaches the wrapper unchanged.
    EXPECT_EQ(mdlLauncher::BuildGameCommandLine(wrapper, L"play-1.example_net", L"2302", L"Se.cr-et_42:x"),
              wrapper + L" -connect play-1.example_net:2302 -password=Se.cr-et_42:x");
    EXPECT_EQ(mdlLauncher::BuildGameCommandLine(wrapper, L"h", L"", L"a/b@c+d~e#f$g"),
              wrapper + L" -connect h: -password=a/b@c+d~e#f$g");
    // Every other character in any of the three texts refuses the link.
    std::wstring refused = L" \t\"&|<>^%!(),;=*?'`[]{}\\\u00e9\u4e16\U0001F600";
    for (wchar_t c = 1; c < 0x20; ++c) refused += c;
    refused += wchar_t{0x7F};
    for (const wchar_t c : refused) {
        const std::wstring text = std::wstring(L"a") + c + L"b";
        for (int which = 0; which < 3; ++which) {
            try {
                mdlLauncher::BuildGameCommandLine(wrapper, which == 0 ? text : L"h", which == 1 ? text : L"1",
                                                  which == 2 ? text : L"p");
                ADD_FAILURE() << "built with " << testing::PrintToString(text) << " in text " << which;
            } catch (const platform::RuntimeError& error) {
                EXPECT_EQ(error.number, 5);
            }
        }
        // The same text is fine for a program that cmd has no part in.
        EXPECT_NO_THROW(mdlLauncher::BuildGameCommandLine(LR"(C:\Games\vo4.exe)", L"h", L"1", text));
    }
}

TEST(GameCommandLine, ABatchWrapperGetsNoLineLongerThanCmdRuns) {
    const std::wstring wrapper = LR"(C:\Games\VO4\start-vo4.bat)";
    const std::wstring head = wrapper + L" -connect h:1 -password=";
    const std::wstring fits(platform::kCmdMaxLineLength - head.size(), L'p');
    EXPECT_EQ(mdlLauncher::BuildGameCommandLine(wrapper, L"h", L"1", fits).size(), platform::kCmdMaxLineLength);
    EXPECT_THROW(mdlLauncher::BuildGameCommandLine(wrapper, L"h", L"1", fits + L"p"), platform::RuntimeError);
    // A program of its own takes it: Windows' own limit is far beyond.
    EXPECT_NO_THROW(mdlLauncher::BuildGameCommandLine(LR"(C:\Games\vo4.exe)", L"h", L"1", fits + L"pppp"));
}

TEST(GameCommandLine, NoLineLongerThanWindowsTakesIsBuiltOnAnyPlatform) {
    const std::wstring game = LR"(C:\Games\vo4.exe)";
    const std::wstring head = game + L" -connect h:1 -password=";
    const std::wstring fits(platform::kWindowsMaxLineLength - head.size(), L'p');
    EXPECT_EQ(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", fits).size(), 32766u);
    EXPECT_THROW(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", fits + L"p"), platform::RuntimeError);
    // Counted as quoted: one blank fewer, but two quotes more.
    EXPECT_THROW(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", std::wstring(fits.size() - 1, L' ')),
                 platform::RuntimeError);
}

TEST(GameCommandLine, ADecodedNulIsRefusedWhereverItStands) {
    const std::wstring nul(1, L'\0');
    for (int which = 0; which < 3; ++which) {
        const std::wstring text = L"a" + nul + L"b";
        try {
            mdlLauncher::BuildGameCommandLine(L"/games/vo4", which == 0 ? text : L"h", which == 1 ? text : L"1",
                                              which == 2 ? text : L"p");
            ADD_FAILURE() << "built with a NUL in text " << which;
        } catch (const platform::RuntimeError& error) {
            EXPECT_EQ(error.number, 5);
        }
    }
}

TEST(GameCommandLine, ALinkWithoutBlanksOrQuotesGivesThePlainJoin) {
    EXPECT_EQ(mdlLauncher::BuildGameCommandLine(LR"(C:\Games\VO4\vo4.exe)", L"play.example.net", L"2302", L"secret"),
              LR"(C:\Games\VO4\vo4.exe -connect play.example.net:2302 -password=secret)");
    EXPECT_EQ(mdlLauncher::BuildGameCommandLine(L"/opt/vo4 game/vo4", L"h", L"", L"p\\a:s/s@\u00e9"),
              L"/opt/vo4 game/vo4 -connect h: -password=p\\a:s/s@\u00e9");
}

TEST(GameCommandLine, BlanksInTheLinkAddNoOptions) {
    fake::Reset();
    fake::SetLauncherSetting(L"1.24", L"/games/vo4");
    mdlLauncher::ReadVersionAvailability();
    fake::State().argumentText = L"vo4://x -anyoption@host -evil/1.24";
    mdlLauncher::Main();
    ASSERT_EQ(fake::State().starts.size(), 1u);
    EXPECT_EQ(SplitCommandLine(fake::State().starts[0].commandLine),
              (Args{L"/games/vo4", L"-connect", L"host -evil:10052", L"-password=x -anyoption"}));
}

TEST(GameCommandLine, AHostBeginningWithADashIsAnInvalidArgument) {
    try {
        mdlLauncher::BuildGameCommandLine(L"/games/vo4", L"-exec", L"1", L"");
        ADD_FAILURE() << "built";
    } catch (const platform::RuntimeError& error) {
        EXPECT_EQ(error.number, 5);
    }
}

TEST(GameCommandLine, TheGameGetsExactlyTheLinksTextsWhateverTheLink) {
    testlinks::LinkGenerator generate(20261218);
    int launched = 0;
    for (int i = 0; i < 5000; ++i) {
        fake::Reset();
        const std::wstring path = generate.Path();
        fake::SetLauncherSetting(L"1.23", path);
        fake::SetLauncherSetting(L"1.24", path);
        fake::State().argumentText = generate.Link();
        const std::wstring link = fake::State().argumentText;
        SCOPED_TRACE(testing::Message() << L"link: " << link << L", path: " << path);

        mdlLauncher::ConnectRequest request;
        try {
            request = mdlLauncher::ParseLink(platform::ReplaceAll(link, L"\"", L""));
        } catch (const platform::RuntimeError&) {
            EXPECT_THROW(mdlLauncher::Main(), platform::RuntimeError);
            EXPECT_TRUE(fake::State().starts.empty());
            continue;
        }
        mdlLauncher::Main();
        if (!request.Host.empty() && request.Host[0] == L'-') {
            EXPECT_TRUE(fake::State().starts.empty());
            ASSERT_EQ(fake::State().messages.size(), 1u);
            EXPECT_EQ(fake::State().messages[0].prompt, L"Run-Time Error5\r\nInvalid procedure call or argument");
            continue;
        }
        ASSERT_EQ(fake::State().starts.size(), 1u);
        EXPECT_TRUE(testlinks::TheGameGetsExactlyTheLinksTexts(SplitCommandLine, path, request,
                                                               fake::State().starts[0].commandLine))
            << fake::State().starts[0].commandLine;
        ++launched;
    }
    EXPECT_GT(launched, 2000);
}

}  // namespace
