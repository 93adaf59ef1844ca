// The Windows services against the real thing, in the tests' own prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "GameLineProperty.h"
#include "GameStartOf.h"
#include "LinkGenerator.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/WindowsCommandLine.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Platform.h"
#include "win32/WinTestSupport.h"

namespace {

using Args = std::vector<std::wstring>;
const std::wstring kApp = L"VO4LauncherPlatformTest";

TEST(Win32Settings, ReadsTheBranchTheInstallerWrites) {
    wintest::ScopedSettings settings(kApp);
    const std::wstring longPath = L"C:\\" + std::wstring(1000, L'x') + L"\\vo4.exe";
    settings.Set(L"Settings", L"1.23", L"C:\\Program Files\\VO4 1.23\\vo4.exe");
    settings.Set(L"Settings", L"1.24", L"not-available");
    settings.Set(L"Settings", L"empty", L"");
    settings.Set(L"Settings", L"long", longPath);
    settings.Set(L"Settings", L"unicode", L"C:\\Spiele\\\u00fcber\\\u4e16.exe");
    settings.SetNumber(L"Settings", L"number", 7);
    settings.Set(L"Other", L"1.23", L"elsewhere");
    const struct {
        const wchar_t* section;
        std::wstring key;
        std::wstring expected;
    } cases[] = {
        {L"Settings", L"1.23", L"C:\\Program Files\\VO4 1.23\\vo4.exe"},
        {L"Settings", L"1.24", L"not-available"},
        {L"Settings", L"empty", L""},
        {L"Settings", L"long", longPath},
        {L"Settings", L"unicode", L"C:\\Spiele\\\u00fcber\\\u4e16.exe"},
        {L"Settings", L"number", L"default"},
        {L"Settings", L"missing", L"default"},
        {L"Missing", L"1.23", L"default"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::GetSetting(kApp, c.section, c.key, L"default"), c.expected) << c.key;
    }
    EXPECT_EQ(platform::GetSetting(kApp, L"Settings", L"missing"), L"");
}

TEST(Win32Settings, EachValueTypeMeansWhatItSays) {
    wintest::ScopedSettings settings(kApp);
    wintest::ScopedEnvironment dir(L"VO4_TEST_GAMES", L"C:\\Games");
    // Longer than the first buffer that once crashed the program under Wine.
    const std::wstring tail = L"\\" + std::wstring(400, L'y') + L"\\vo4.exe";
    settings.Set(L"Settings", L"expand", L"%VO4_TEST_GAMES%\\VO4\\vo4.exe", REG_EXPAND_SZ);
    settings.Set(L"Settings", L"long expand", L"%VO4_TEST_GAMES%" + tail, REG_EXPAND_SZ);
    settings.Set(L"Settings", L"unknown var", L"%VO4_NOT_SET%\\vo4.exe", REG_EXPAND_SZ);
    settings.Set(L"Settings", L"plain", L"%VO4_TEST_GAMES%\\vo4.exe", REG_SZ);
    settings.Set(L"Settings", L"multi", L"C:\\a.exe", REG_MULTI_SZ);
    settings.Set(L"Settings", L"binary", L"C:\\a.exe", REG_BINARY);
    // Stored without its terminating NUL, as a careless installer may.
    const std::wstring bare = L"C:\\bare.exe";
    const std::wstring branch = L"Software\\VB and VBA Program Settings\\" + kApp + L"\\Settings";
    RegSetKeyValueW(HKEY_CURRENT_USER, branch.c_str(), L"unterminated", REG_SZ, bare.c_str(),
                    static_cast<DWORD>(bare.size() * sizeof(wchar_t)));
    const struct {
        const wchar_t* key;
        std::wstring expected;
    } cases[] = {
        {L"expand", L"C:\\Games\\VO4\\vo4.exe"},
        {L"long expand", L"C:\\Games" + tail},
        {L"unknown var", L"%VO4_NOT_SET%\\vo4.exe"},
        {L"plain", L"%VO4_TEST_GAMES%\\vo4.exe"},
        {L"multi", L"default"},
        {L"binary", L"default"},
        {L"unterminated", bare},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::GetSetting(kApp, L"Settings", c.key, L"default"), c.expected) << c.key;
}

TEST(Win32Settings, AMissingBranchGivesTheDefaultAndIsNotCreated) {
    const std::wstring app = kApp + L"Missing";
    ASSERT_FALSE(wintest::ScopedSettings::Exists(app));
    EXPECT_EQ(platform::GetSetting(app, L"Settings", L"1.23", L"not-available"), L"not-available");
    EXPECT_FALSE(wintest::ScopedSettings::Exists(app));
}

// Starts a stored command as the registry's, a link's texts after it.
void Start(const std::wstring& stored, const std::wstring& host = L"h", const std::wstring& port = L"1",
           const std::wstring& password = L"") {
    platform::StartProcess(testlinks::GameStartOf(stored, host, port, password), 1);
}

class Win32ProcessStart : public testing::Test {
protected:
    wintest::TempFile record_;
    wintest::ScopedEnvironment recordVar_{L"VO4_STANDIN_RECORD", record_.path()};
    const std::wstring game_ = wintest::WindowsPath(GAME_STANDIN);
};

TEST_F(Win32ProcessStart, TheGameGetsTheLineAsBuiltAndItsRuntimeSplitsItAsWeDo) {
    const std::wstring line =
        mdlLauncher::BuildGameCommandLine(game_, L"h \"x\" \\\\", L"1", L"a b\\ \u00e9 \U0001F600");
    platform::StartProcess(testlinks::GameStartOf(game_, L"h \"x\" \\\\", L"1", L"a b\\ \u00e9 \U0001F600"), 1);
    const Args record = wintest::WaitForRecord(record_.path());
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record[0], wintest::AsStarted(game_, line.substr(game_.size())));
    EXPECT_EQ(Args(record.begin() + 1, record.end()),
              (Args{game_, L"-connect", L"h \"x\" \\\\:1", L"-password=a b\\ \u00e9 \U0001F600"}));
}

// A file that is not a program, as "vo4.exe" in a folder with a blank.
class NotAProgram {
public:
    explicit NotAProgram(const std::wstring& source) {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"VO4 1.24 " + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        CopyFileW(source.c_str(), path().c_str(), FALSE);
    }
    ~NotAProgram() {
        DeleteFileW(path().c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    NotAProgram(const NotAProgram&) = delete;
    NotAProgram& operator=(const NotAProgram&) = delete;
    std::wstring path() const { return folder_ + L"\\vo4.exe"; }

private:
    std::wstring folder_;
};

TEST_F(Win32ProcessStart, RaisesTheNumberThatTheLogicReports) {
    const NotAProgram notExe_(wintest::WindowsPath(CMAKE_CACHE));
    const std::wstring folder = game_.substr(0, game_.find_last_of(L'\\'));
    const std::wstring notAProgram = wintest::WindowsPath(CMAKE_CACHE);
    const struct {
        std::wstring line;
        int number;
        std::wstring description;
        const char* code = "file-not-found";
    } cases[] = {
        {folder + L"\\missing.exe", 53, L"File not found"},
        {folder + L"\\missing\\vo4.exe", 53, L"File not found"},
        {L"\"" + folder + L"\\missing.exe\"", 53, L"File not found"},
        {L"", 53, L"File not found"},
        {L"Q:\\no-such-drive\\vo4.exe", 53, L"File not found"},
        {L"\\\\no-such-host\\share\\vo4.exe", 53, L"File not found"},
        {L"\"C:\\bad<name>.exe\"", 53, L"File not found"},
        // The system's own text, its insert the program that was started:
        // an unquoted path with blanks named whole, a quoted one with
        // ".exe" added.
        {L"\"" + notAProgram + L"\"", 5, L"Bad EXE format for " + notAProgram + L".", "not-a-program"},
        {notExe_.path(), 5, L"Bad EXE format for " + notExe_.path() + L".", "not-a-program"},
        {L"\"" + notExe_.path().substr(0, notExe_.path().size() - 4) + L"\"", 5,
         L"Bad EXE format for " + notExe_.path() + L".", "not-a-program"},
    };
    for (const auto& c : cases) {
        try {
            Start(c.line);
            ADD_FAILURE() << "started " << testing::PrintToString(c.line);
        } catch (const platform::RuntimeError& error) {
            EXPECT_EQ(error.number, c.number) << testing::PrintToString(c.line);
            EXPECT_EQ(error.description, c.description) << testing::PrintToString(c.line);
            EXPECT_STREQ(platform::CodeOf(error), c.code) << testing::PrintToString(c.line);
        }
    }
    EXPECT_FALSE(wintest::AppearsWithin(record_.path()));
}

// The Windows services' own texts and codes, formed in one module, as
// players, support and the check know them.
TEST(Win32Messages, AreTheTextsAndCodesPlayersKnow) {
    const struct {
        platform::RuntimeError failure;
        int number;
        const char* code;
        std::wstring description;
    } cases[] = {
        {platform::messages::NotAProgram(L"C:\\Games\\VO4 1.24\\vo4.exe"), 5, "not-a-program",
         L"Bad EXE format for C:\\Games\\VO4 1.24\\vo4.exe."},
        {platform::messages::StartRefused(ERROR_BAD_EXE_FORMAT, L"C:\\vo4.exe"), 5, "start-refused",
         L"Bad EXE format for C:\\vo4.exe."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.failure.number, c.number);
        EXPECT_STREQ(platform::CodeOf(c.failure), c.code);
        EXPECT_EQ(c.failure.description, c.description);
    }
    EXPECT_STRNE(platform::messages::kNotAProgram.code, platform::messages::kStartRefused.code);
    EXPECT_EQ(platform::messages::NotInstalled(L"not-available"),
              L"Not installed: its setting is \"not-available\" or missing.\r\n");
    EXPECT_STREQ(platform::messages::kWhichIsNotThere, L", which is not there");
}

TEST(Win32SystemText, EveryInsertIsFilledOrDropped) {
    const struct {
        const wchar_t* raw;
        const wchar_t* filled;
    } cases[] = {
        {L"Bad EXE format for %1.", L"Bad EXE format for C:\\vo4.exe."},
        {L"%1 is not a valid Win32 application.", L"C:\\vo4.exe is not a valid Win32 application."},
        {L"Between %1 and %2: %3!d! items", L"Between C:\\vo4.exe and :  items"},
        {L"%10 and %1!s!", L" and C:\\vo4.exe"},
        {L"100%% sure%. Line%nnext%0", L"100% sure. Line\r\nnext"},
        {L"Unfinished %", L"Unfinished %"},
        {L"%2!unterminated", L""},
        {L"No insert at all", L"No insert at all"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::messages::FillInserts(c.raw, L"C:\\vo4.exe"), c.filled) << c.raw;
}

// The Windows folder holds the programs that read a line again (cmd, start,
// PowerShell): a program there, however its path is written, takes simple
// texts only, and still starts with them. The same file elsewhere takes any.
TEST_F(Win32ProcessStart, AProgramInTheWindowsFolderTakesOnlySimpleTextsHoweverItIsWritten) {
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::wstring copy =
        std::wstring(windows) + L"\\system32\\vo4standin" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    ASSERT_TRUE(CopyFileW(game_.c_str(), copy.c_str(), FALSE));
    std::wstring upper = copy, slashes = copy;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c);
    for (wchar_t& c : slashes) c = c == L'\\' ? L'/' : c;
    wchar_t shortName[MAX_PATH] = {};
    GetShortPathNameW(copy.c_str(), shortName, MAX_PATH);
    for (const std::wstring& stored : {copy, upper, slashes, L"\"" + copy + L"\" -windowed", std::wstring(shortName)}) {
        if (stored.empty()) continue;
        SCOPED_TRACE(testing::PrintToString(stored));
        for (const wchar_t* password : {L"se cret", L"x&calc", L"a\"b"}) {
            try {
                Start(stored, L"h", L"1", password);
                ADD_FAILURE() << "started with " << testing::PrintToString(password);
            } catch (const platform::RuntimeError& error) {
                EXPECT_EQ(error.number, 5);
            }
        }
    }
    EXPECT_FALSE(wintest::AppearsWithin(record_.path()));
    Start(copy, L"h", L"1", L"Se.cr-et");
    const Args record = wintest::WaitForRecord(record_.path());
    ASSERT_GE(record.size(), 3u);
    EXPECT_EQ(Args(record.end() - 3, record.end()), (Args{L"-connect", L"h:1", L"-password=Se.cr-et"}));
    for (int attempt = 0; attempt < 50 && !DeleteFileW(copy.c_str()); ++attempt) Sleep(100);
}

// The builder refuses anything longer (see the logic's tests); what it lets
// through must reach the game whole.
TEST_F(Win32ProcessStart, ALineOfWindowsFullLengthReachesTheGameWhole) {
    const std::wstring head = L"\"" + game_ + L"\" -connect h:1 -password=";
    const std::size_t limit = 32766;  // characters, before the terminating NUL
    const std::wstring longest = head + std::wstring(limit - head.size(), L'p');
    ASSERT_EQ(longest.size(), limit);
    Start(L"\"" + game_ + L"\"", L"h", L"1", std::wstring(limit - head.size(), L'p'));
    const Args record = wintest::WaitForRecord(record_.path());
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[0], longest);
    EXPECT_EQ(record[4], L"-password=" + std::wstring(limit - head.size(), L'p'));
}

class Win32BatchWrapper : public Win32ProcessStart {
protected:
    wintest::ScopedBatchWrapper wrapper_{L"vo4 batch", game_};
};

TEST_F(Win32BatchWrapper, PlainTextsReachTheGameThroughCmdUnchanged) {
    const std::wstring stored = L"\"" + wrapper_.path() + L"\"";
    const std::wstring password = L"Se.cr-et_42+x";
    Start(stored, L"play-1.example_net", L"2302", password);
    const Args record = wintest::WaitForRecord(record_.path());
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(Args(record.begin() + 2, record.end()),
              (Args{L"-connect", L"play-1.example_net:2302", L"-password=" + password}));
}

TEST_F(Win32BatchWrapper, ATextThatCmdWouldReadStartsNothing) {
    // Stored forms that reach cmd.
    const std::wstring forms[] = {
        L"\"" + wrapper_.path() + L"\"",
        L"cmd /c \"" + wrapper_.path() + L"\"",
        L"C:\\windows\\system32\\CMD.EXE /c \"" + wrapper_.path() + L"\"",
        L"C:\\windows\\system32\\start.exe /wait \"" + wrapper_.path() + L"\"",
    };
    const std::wstring attacks[] = {
        L"x&echo pwned>\"" + wrapper_.canary() + L"\"&",
        L"x|echo pwned>\"" + wrapper_.canary() + L"\"",
        L"x>\"" + wrapper_.canary() + L"\"",
        L"x<nul",
        L"x^&y",
        L"%PATH%",
        L"!PATH!",
        L"(x)",
        L"a\"&echo pwned>\"" + wrapper_.canary(),
        L"a b",
        L"x\r\necho pwned",
        L"x;y,z=w",
    };
    for (const std::wstring& stored : forms) {
        for (const std::wstring& text : attacks) {
            for (int which = 0; which < 3; ++which) {
                try {
                    Start(stored, which == 0 ? text : L"h", which == 1 ? text : L"1", which == 2 ? text : L"p");
                    ADD_FAILURE() << "started with " << testing::PrintToString(text);
                } catch (const platform::RuntimeError& error) {
                    EXPECT_EQ(error.number, 5);
                }
            }
        }
    }
    Sleep(500);
    EXPECT_FALSE(wintest::AppearsWithin(record_.path()));
    EXPECT_FALSE(wintest::FileExists(wrapper_.canary()));  // after the wait above
}

TEST(Win32MessageBox, ShowsPromptTitleAndIconAsGiven) {
    const struct {
        std::function<void()> show;
        wintest::SeenBox expected;
    } cases[] = {
        {[] { platform::ShowMessage(L"one\r\ntwo", platform::kMbIconInformation, L"VO4 Launcher - Error"); },
         {L"VO4 Launcher - Error", L"one\r\ntwo", L"information"}},
        {[] { platform::ShowMessage(L"Run-Time Error5\r\nSomething", platform::kMbOk); },
         {L"VO4Launcher", L"Run-Time Error5\r\nSomething", L"none"}},
        {[] {
             platform::ShowUnhandledReport({9, L"Subscript out of range"});
         },
         {L"VO4Launcher", L"Run-time error '9':\r\n\r\nSubscript out of range", L"error"}},
    };
    for (const auto& c : cases) {
        const wintest::SeenBox seen = wintest::ShowAndRead(c.show);
        EXPECT_EQ(seen.title, c.expected.title);
        EXPECT_EQ(seen.text, c.expected.text);
        EXPECT_EQ(seen.icon, c.expected.icon);
    }
}

TEST(Win32CommandLine, OurSplitIsWindowsOwn) {
    testlinks::LinkGenerator generate(4242);
    for (int i = 0; i < 20000; ++i) {
        const std::wstring line = generate.Text(1, L"\"a") + generate.Text(12, L"a \t\\\"\u00e9");
        if (line.empty()) continue;
        EXPECT_EQ(platform::SplitCommandLine(line), wintest::CommandLineToArgs(line)) << testing::PrintToString(line);
    }
}

TEST(Win32CommandLine, TheGameGetsExactlyTheLinksTextsWhateverTheLink) {
    testlinks::LinkGenerator generate(20261218);
    int checked = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::wstring path = generate.Path();
        mdlLauncher::ConnectRequest request;
        try {
            request = mdlLauncher::ParseLink(generate.Link());
        } catch (const platform::RuntimeError&) {
            continue;
        }
        if (testlinks::EveryRouteRefuses(request)) continue;
        const std::wstring line = mdlLauncher::BuildGameCommandLine(path, request.Host, request.Port, request.Password);
        EXPECT_TRUE(testlinks::TheGameGetsExactlyTheLinksTexts(wintest::CommandLineToArgs, path, request, line))
            << testing::PrintToString(line);
        ++checked;
    }
    EXPECT_GT(checked, 2000);
}

class Win32Resources : public testing::Test {
protected:
    const std::wstring exe_ = wintest::WindowsPath(LAUNCHER);
};

TEST_F(Win32Resources, TheVersionResourceReadsBack) {
    const wintest::VersionResource version(exe_);
    wintest::ExpectOurVersionStrings(version);
    EXPECT_NE(version.String(L"CompanyName"), L"<missing>");
    const VS_FIXEDFILEINFO fixed = version.Fixed();
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0u);
    EXPECT_EQ(version.Translation(), 0x04B00409u);
}

TEST_F(Win32Resources, TheIconHasItsFourImagesAndTheManifestItsSettings) {
    const std::vector<wintest::IconImage> icon = wintest::IconOf(exe_);
    ASSERT_EQ(icon.size(), 4u);
    const struct { int size, bits; } expected[] = {{48, 24}, {32, 32}, {24, 32}, {16, 32}};
    for (std::size_t i = 0; i < icon.size(); ++i) {
        EXPECT_EQ(icon[i].width, expected[i].size);
        EXPECT_EQ(icon[i].height, expected[i].size);
        EXPECT_EQ(icon[i].bitCount, expected[i].bits);
        BITMAPINFOHEADER header{};
        ASSERT_GE(icon[i].bytes.size(), sizeof header);
        std::memcpy(&header, icon[i].bytes.data(), sizeof header);
        EXPECT_EQ(header.biWidth, expected[i].size);
        EXPECT_EQ(header.biHeight, 2 * expected[i].size);
        EXPECT_EQ(header.biBitCount, expected[i].bits);
    }

    HMODULE module = LoadLibraryExW(exe_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifest, nullptr);
    const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                           SizeofResource(module, manifest));
    for (const char* wanted : {"level=\"asInvoker\"", "Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"",
                               "PerMonitorV2", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
    }
    FreeLibrary(module);
}

}  // namespace
