#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GameLineProperty.h"
#include "LinkGenerator.h"
#include "fake/FakePlatform.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/StoredCommand.h"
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

TEST(StoredCommand, KnowsWhenTheLineMayReachCmd) {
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
        // A runner in front of a batch file or of cmd: the line reaches cmd
        // all the same.
        {LR"(wine "C:\Games\start-vo4.bat")", true},
        {LR"(wine "C:\Games\START.CMD")", true},
        {LR"(wine C:\Games\start-vo4.bat)", true},
        {LR"(wine cmd /c "C:\Games\x.bat")", true},
        {LR"(wine C:\windows\system32\cmd.exe /c C:\Games\x.bat)", true},
        {LR"("/usr/bin/wine" "C:\Games\x.bat")", true},
        {LR"(C:\windows\system32\start.exe /wait C:\Games\x.bat)", true},
        {LR"(wine start /unix "/home/me/My Games/run.cmd")", true},
        {LR"(/usr/bin/env wine "c:\games\x.bat.")", true},
        {LR"(wine cmd.exe)", true},
        {LR"(wine "C:\Games\VO4\vo4.exe")", false},
        {LR"(wine "C:\cmd files\vo4.exe")", false},
        {LR"(C:\Games\VO4\vo4.exe)", false},
        {LR"("C:\Games\a.bat b\vo4.exe")", false},
        {LR"(C:\Games\VO4\vo4.exe -log=start.bat)", true},  // a word naming a batch file
        {LR"("C:\Games\VO4\vo4.exe" -log=start.bat)", true},
        {LR"(C:\Games\batch\vo4.exe)", false},
        {LR"(C:\Games\vo4.bat.exe)", false},
        {LR"(C:\Games\mycmd.exe)", false},
        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::MayReachCmd(c.stored), c.throughCmd) << c.stored;
}

// Which program a stored command starts, against a set of files that exist.
TEST(StoredCommand, FindsTheProgramAsCreateProcessWDoes) {
    const std::set<std::wstring> files = {
        LR"(C:\Games\VO4 1.24\vo4.exe)",
        LR"(C:\Games\VO4.exe)",
        LR"(C:\Games\runner.exe)",
        LR"(C:\Games\tool)",
        L"/usr/bin/wine",
        L"/opt/vo4/vo4",
    };
    const auto find = [&](const std::wstring& name) -> std::optional<std::wstring> {
        if (files.count(name) != 0) return name;
        if (name == L"wine") return std::wstring(L"/usr/bin/wine");  // a bare name, searched
        return std::nullopt;
    };
    const struct {
        const wchar_t* stored;
        const wchar_t* file;  // empty: not found
        const wchar_t* written;
        const wchar_t* arguments;
        bool runner;
        const wchar_t* line;  // what a start hands over, " -x" after it
    } cases[] = {
        // Named as a whole: that file, never the planted C:\Games\VO4.exe.
        {LR"(C:\Games\VO4 1.24\vo4.exe)", LR"(C:\Games\VO4 1.24\vo4.exe)", LR"(C:\Games\VO4 1.24\vo4.exe)", L"", false,
         LR"("C:\Games\VO4 1.24\vo4.exe" -x)"},
        {LR"(C:\Games\VO4 1.24\vo4)", LR"(C:\Games\VO4 1.24\vo4.exe)", LR"(C:\Games\VO4 1.24\vo4)", L"", false,
         LR"("C:\Games\VO4 1.24\vo4" -x)"},
        // Otherwise Windows' own search at each blank, shortest first.
        {LR"(C:\Games\VO4 1.24\vo4.exe -windowed)", LR"(C:\Games\VO4.exe)", LR"(C:\Games\VO4)",
         LR"( 1.24\vo4.exe -windowed)", false, LR"(C:\Games\VO4 1.24\vo4.exe -windowed -x)"},
        {LR"(C:\Games\runner -w "two words")", LR"(C:\Games\runner.exe)", LR"(C:\Games\runner)", LR"( -w "two words")",
         false, LR"(C:\Games\runner -w "two words" -x)"},
        // Quoted: as it stands, ".exe" added to a name without one.
        {LR"("C:\Games\VO4 1.24\vo4" -w)", LR"(C:\Games\VO4 1.24\vo4.exe)", LR"(C:\Games\VO4 1.24\vo4)", L" -w", false,
         LR"("C:\Games\VO4 1.24\vo4" -w -x)"},
        {LR"("C:\Games\VO4" 1.24\vo4.exe)", LR"(C:\Games\VO4.exe)", LR"(C:\Games\VO4)", LR"( 1.24\vo4.exe)", false,
         LR"("C:\Games\VO4" 1.24\vo4.exe -x)"},
        {LR"("C:\Games\gone.exe")", L"", LR"(C:\Games\gone.exe)", L"", false, nullptr},
        // A name without an extension that exists as it stands.
        {LR"(C:\Games\tool)", LR"(C:\Games\tool)", LR"(C:\Games\tool)", L"", false, LR"(C:\Games\tool -x)"},
        {L"/opt/vo4/vo4", L"/opt/vo4/vo4", L"/opt/vo4/vo4", L"", false, L"/opt/vo4/vo4 -x"},
        // A bare first word with more after it is a runner.
        {LR"(wine "C:\Games\x.exe")", L"/usr/bin/wine", L"wine", LR"( "C:\Games\x.exe")", true,
         LR"(wine "C:\Games\x.exe" -x)"},
        {LR"(Not-Available)", L"", L"Not-Available", L"", false, nullptr},
        {LR"(wine9 "C:\Games\x.exe")", L"", L"wine9", LR"( "C:\Games\x.exe")", true, nullptr},
        {LR"(C:\Games\gone.exe -w)", L"", LR"(C:\Games\gone.exe)", L" -w", false, nullptr},
        {L"", L"", L"", L"", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const platform::StoredProgram program = platform::ResolveStoredCommand(c.stored, find);
        EXPECT_EQ(program.file, c.file);
        EXPECT_EQ(program.written, c.written);
        EXPECT_EQ(program.arguments, c.arguments);
        EXPECT_EQ(program.runner, c.runner);
        if (c.line != nullptr) {
            EXPECT_EQ(platform::LineToStart(program, L" -x"), c.line);
        }
    }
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
        // The same text is fine for a program that cmd has no part in (a
        // control character is refused anywhere).
        if (c >= 0x20 && c != 0x7F) {
            EXPECT_NO_THROW(mdlLauncher::BuildGameCommandLine(LR"(C:\Games\vo4.exe)", L"h", L"1", text));
        }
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

TEST(GameCommandLine, AControlCharacterIsRefusedWhereverItStands) {
    // NUL, the rest of C0 and DEL: what %00 to %1F and %7F decode to.
    std::wstring controls(1, L'\0');
    for (wchar_t c = 1; c < 0x20; ++c) controls += c;
    controls += wchar_t{0x7F};
    for (const wchar_t c : controls) {
        for (int which = 0; which < 3; ++which) {
            const std::wstring text = std::wstring(L"a") + c + L"b";
            try {
                mdlLauncher::BuildGameCommandLine(L"/games/vo4", which == 0 ? text : L"h", which == 1 ? text : L"1",
                                                  which == 2 ? text : L"p");
                ADD_FAILURE() << "built with U+" << std::hex << static_cast<int>(c) << " in text " << which;
            } catch (const platform::RuntimeError& error) {
                EXPECT_EQ(error.number, 5);
            }
        }
    }
    // The characters just past them are any password's.
    EXPECT_NO_THROW(mdlLauncher::BuildGameCommandLine(L"/games/vo4", L"h", L"1", L" ~\u0080\u00a0"));
}

TEST(GameCommandLine, TheLineIsCountedInUtf16UnitsOnEveryBuild) {
    // A character outside the Basic Multilingual Plane is two units.
    EXPECT_EQ(platform::Utf16Length(L"a\U0001F600\u00e9"), 4u);
    const std::wstring game = L"/games/vo4";
    const std::wstring head = game + L" -connect h:1 -password=";
    const std::size_t room = platform::kWindowsMaxLineLength - head.size();
    std::wstring fits;
    for (std::size_t i = 0; i < room / 2; ++i) fits += L"\U0001F600";
    if (room % 2 != 0) fits += L"a";
    EXPECT_EQ(platform::Utf16Length(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", fits)),
              platform::kWindowsMaxLineLength);
    EXPECT_THROW(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", fits + L"a"), platform::RuntimeError);
    // 28,000 characters but 36,000 units.
    std::wstring wide(20000, L'a');
    for (int i = 0; i < 8000; ++i) wide += L"\U0001F600";
    EXPECT_THROW(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", wide), platform::RuntimeError);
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
        bool control = false;
        for (const std::wstring* text : {&request.Host, &request.Port, &request.Password}) {
            for (const wchar_t c : *text) control = control || c < 0x20 || c == 0x7F;
        }
        if ((!request.Host.empty() && request.Host[0] == L'-') || control) {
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
