// The POSIX services against real files and real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "GameStartOf.h"
#include "platform/Platform.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/posix/SettingsSource.h"
#include "posix/ProcessStartFixture.h"
#include "posix/TestSupport.h"

namespace {

using posixtest::ScopedEnv;
using posixtest::TempDir;
using posixtest::WaitForRecord;
using posixtest::WriteFile;
using Args = std::vector<std::string>;
using namespace starttest;

// No test here may read the settings of the machine's own user: HOME is a
// fresh folder and WINEPREFIX unset, unless a test sets them itself.
class HermeticHome : public testing::Environment {
public:
    // googletest calls this once before the first test, so it sets the starting point for the
    // whole run. A test that needs another HOME or WINEPREFIX puts a ScopedEnv over it.
    void SetUp() override {
        setenv("HOME", home_.path().c_str(), 1);
        unsetenv("WINEPREFIX");
    }

private:
    // A member, so that the folder lasts as long as the environment object and HOME does not name
    // a deleted folder while tests run.
    TempDir home_;
};
// Registered while globals are initialised, before the tests are run. googletest takes ownership
// of the object and deletes it, so nothing here may do so. The constant exists just to give the
// call a place at namespace scope.
const testing::Environment* const kHermeticHome = testing::AddGlobalTestEnvironment(new HermeticHome);

// What a call wrote to standard error.
template <typename Call>
std::string StandardErrorOf(Call call) {
    // The redirection is done on descriptor 2, not on the stream, so that output written past
    // stdio or by a child process that inherits the descriptor is caught as well.
    TempDir dir;
    // Text still buffered from before would otherwise be flushed into the capture and be taken for
    // the call's.
    std::fflush(stderr);
    // Keeps a second descriptor for the real standard error, the one way back after dup2 has
    // replaced 2.
    const int saved = dup(2);
    std::FILE* capture = std::fopen((dir / "stderr").c_str(), "w");
    dup2(fileno(capture), 2);
    call();
    // Must come before descriptor 2 is put back, or buffered text of the call would go to the real
    // standard error and be missing from the result.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Closed before the file is read back by name.
    std::fclose(capture);
    return posixtest::ReadFile(dir / "stderr");
}

// Each row is a whole file, one key to look up and the result. Among the rules pinned: a byte
// order mark and CRLF endings are tolerated, blanks around name and value are dropped, `;` and `#`
// start a comment at the start of a line but are ordinary text inside a value, the first of two
// equal keys wins, and a byte that is not UTF-8 becomes U+FFFD.
TEST(PosixSettings, ReadsTheLaunchersIniFileUnderTheConfigFolder) {
    struct Case {
        const char* ini;
        const wchar_t* key;
        // Absent and empty differ: "1.24=" is a value and gives L"", while a key that is not found
        // gives the caller's default.
        std::optional<std::wstring> value;  // nullopt: the default
    };
    // 5 + 500 + 4 = 509 characters, to show that a long value comes back whole and is not cut at
    // some buffer's length.
    const std::string longPath = "/opt/" + std::string(500, 'x') + "/vo4";
    // Has to outlive `cases`, which holds just the pointer from its c_str().
    const std::string longIni = "[Settings]\n1.24=" + longPath + "\n";
    const Case cases[] = {
        {"[Settings]\n1.23=/games/vo4 123/vo4\n1.24=not-available\n", L"1.23", L"/games/vo4 123/vo4"},
        {"[Settings]\n1.23=/games/vo4 123/vo4\n1.24=not-available\n", L"1.24", L"not-available"},
        {"[Settings]\r\n1.24 = C:\\Games\\VO4\\vo4.exe \r\n", L"1.24", L"C:\\Games\\VO4\\vo4.exe"},
        {"\xEF\xBB\xBF[Settings]\n1.24=/a\n", L"1.24", L"/a"},
        {"[Settings]\n1.24=\n", L"1.24", L""},
        {"[Settings]\n1.24=/a;b #c =d\n", L"1.24", L"/a;b #c =d"},
        {"; comment\n# comment\n[Settings]\n;1.24=/commented\n1.24=/a\n", L"1.24", L"/a"},
        {"[Settings]\n1.24=/first\n1.24=/second\n", L"1.24", L"/first"},
        {"[Settings]\n1.24=/caf\xC3\xA9/\xFF\n", L"1.24", L"/caf\u00e9/\uFFFD"},
        {longIni.c_str(), L"1.24", std::wstring(longPath.begin(), longPath.end())},
        // Names are exact and case-sensitive, like every other text.
        {"[settings]\n1.24=/a\n", L"1.24", std::nullopt},
        {"[Other]\n1.24=/a\n[Settings]\n1.23=/b\n", L"1.24", std::nullopt},
        {"[Settings]\n1.240=/a\n", L"1.24", std::nullopt},
        {"1.24=/outside\n", L"1.24", std::nullopt},
        {"", L"1.24", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // A new folder for each row, so no row can read the file of the one before.
        TempDir config;
        ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
        WriteFile(config / "VO4Launcher/settings.ini", c.ini);
        // A row without a value expects the very default that is passed in.
        EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", c.key, L"default"), c.value.value_or(L"default"));
    }
}

// Goes through the places the file is looked for, from a usable one to none, and expects the
// caller's default instead of an error wherever there is no file.
TEST(PosixSettings, FindsTheFileLikeOtherDesktopProgramsAndNeverFailsWithoutIt) {
    TempDir home;
    WriteFile(home / ".config/VO4Launcher/settings.ini", "[Settings]\n1.23=/home/game\n");
    ScopedEnv homeVar("HOME", home.path());
    // Unset, empty and relative are treated alike: XDG_CONFIG_HOME counts only as an absolute
    // path, and otherwise $HOME/.config is used.
    for (const std::optional<std::string>& xdg : {std::optional<std::string>(), std::optional<std::string>(""),
                                                  std::optional<std::string>("relative/config")}) {
        ScopedEnv xdgVar("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.23"), L"/home/game");
    }
    TempDir empty;
    // HOME still leads to a file with 1.23 in it, but an absolute XDG_CONFIG_HOME replaces
    // ~/.config and is not searched in addition to it. So the default comes back, not /home/game.
    ScopedEnv xdgVar("XDG_CONFIG_HOME", empty.path());
    EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.23", L"not-available"), L"not-available");
    // Without a default argument the answer for a missing setting is empty text.
    EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.23"), L"");
    // A folder where the file should be is just as good as no file.
    mkdir((empty / "VO4Launcher").c_str(), 0755);
    // Opening a folder for reading can succeed on POSIX, so a successful open alone does not prove
    // that there is a file.
    mkdir((empty / "VO4Launcher/settings.ini").c_str(), 0755);
    EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.23", L"d"), L"d");
    // With both variables gone there is no folder to build the path from, and the default is still
    // returned.
    ScopedEnv noHome("HOME", std::nullopt);
    ScopedEnv noXdg("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.23", L"d"), L"d");
}

// The child reads once, then changes and finally deletes the file; its later reads must go on
// answering from the first content. The parent, which has kept nothing, must see the new file
// afterwards.
TEST(PosixSettings, ARunKeepsItsFirstChoiceForEveryReadAndTheStart) {
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
    const std::string file = config / "VO4Launcher/settings.ini";
    WriteFile(file, "[Settings]\n1.23=not-available\n1.24=/a\n");
    // The program's own run, in a process of its own: the choice it keeps
    // must not reach the other tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Has to precede the first read, since that read is the one whose source is kept.
        platform::KeepSourceForThisRun();
        bool same = platform::GetSetting(L"VO4Launcher", L"Settings", L"1.24") == L"/a";
        // Both values change, and so does the file's length. 1.23 has not been read yet, so its
        // old value shows that the whole source is kept and not just the settings already asked
        // for.
        WriteFile(file, "[Settings]\n1.23=/other/game\n1.24=/b/longer\n");
        same = same && platform::GetSetting(L"VO4Launcher", L"Settings", L"1.23") == L"not-available" &&
               platform::ReadStoredCommand(L"VO4Launcher", L"Settings", L"1.24").text == L"/a";
        // Even a missing file must not make the kept run fall back to the default L"d".
        unlink(file.c_str());
        same = same && platform::GetSetting(L"VO4Launcher", L"Settings", L"1.24", L"d") == L"/a";
        // _exit leaves at once, without running the exit handlers and flushing the buffers copied
        // from the parent. The result travels as the exit status, because a failed EXPECT in the
        // child would not be counted in the parent.
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal is ruled
    // out first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a read after the first chose again";
    // Outside such a run a changed file is read again.
    WriteFile(file, "[Settings]\n1.24=/c\n");
    EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.24", L"d"), L"/c");
}

// The same path is in turn a FIFO, a link to a device, a regular file at and past the size limit,
// and a link to a regular file. It is unlinked in between because mkfifo and symlink fail on a
// name that exists.
TEST(PosixSettings, AnythingButARegularFileOfSaneSizeIsNoFile) {
    // Each of these once hung the program or ran it out of memory.
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
    const std::string file = config / "VO4Launcher/settings.ini";
    mkdir((config / "VO4Launcher").c_str(), 0755);
    // Opening a FIFO for reading normally blocks until someone opens it for writing, which nobody
    // does here. A failure of this step would show as a hang.
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.24", L"d"), L"d") << "a FIFO nobody writes";
    unlink(file.c_str());
    // The device never reports an end of file, so reading until the end would never finish.
    ASSERT_EQ(symlink("/dev/zero", file.c_str()), 0);
    EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.24", L"d"), L"d") << "a link to /dev/zero";
    unlink(file.c_str());
    // Just within the limit, and one byte past it.
    const std::string head = "[Settings]\n1.24=/a\n;";
    // `head` is 20 bytes long, so 1048556 times 'x' bring the file to exactly 1 << 20 = 1048576
    // bytes. The padding follows the `;` and is one long comment, so the value stays /a.
    WriteFile(file, head + std::string((1 << 20) - head.size(), 'x'));
    EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.24", L"d"), L"/a");
    // 1048577 bytes: the file is then treated as absent, not read up to the limit, or /a would
    // still be found.
    WriteFile(file, head + std::string((1 << 20) - head.size() + 1, 'x'));
    EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.24", L"d"), L"d");
    // A link to a regular file is a regular file.
    WriteFile(config / "real.ini", "[Settings]\n1.24=/b\n");
    unlink(file.c_str());
    // What counts is the target of the link, not the link itself. The /dev/zero case above is
    // refused for what it points to, and this one is accepted for the same reason.
    ASSERT_EQ(symlink((config / "real.ini").c_str(), file.c_str()), 0);
    EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.24", L"d"), L"/b");
}

// The first entry of argv is the program and is left out; the others are joined with one blank.
TEST(PosixArguments, JoinsArgvWithBlanksAndNeverFailsOnBadUtf8) {
    char program[] = "vo4launcher";
    char link[] = "vo4://p\xC3\xA9@h:1/1.24";
    // Three faults in one argument: FF can never occur in UTF-8, C3 lacks its second byte, and E2
    // 82 is cut off at the end. Each gives one U+FFFD, and the "(" after C3 is kept and not
    // swallowed as part of the broken character.
    char bad[] = "\xFF\xC3(x\xE2\x82";
    char* argv[] = {program, link, bad, nullptr};
    platform::SetArguments(3, argv);
    EXPECT_EQ(platform::ArgumentText(), L"vo4://p\u00e9@h:1/1.24 \uFFFD\uFFFD(x\uFFFD");
    // A later call replaces the arguments of the earlier one, and the program's name alone gives
    // empty text.
    platform::SetArguments(1, argv);
    EXPECT_EQ(platform::ArgumentText(), L"");
    // The way back is as forgiving: a lone surrogate and a value above U+10FFFF, the last code
    // point, have no UTF-8 form, and each becomes the three bytes EF BF BD of U+FFFD.
    EXPECT_EQ(platform::ToUtf8(std::wstring(L"\u00e9") + static_cast<wchar_t>(0xD800) + static_cast<wchar_t>(0x110000)),
              "\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(PosixProcessStart, SplitsTheStoredWordsByWindowsRulesWithoutAShell) {
    // The stored text is the quoted program, then "a \"b\" $(id)", then ;ls. A backslash before a
    // quote makes it a literal one, so the second word is a "b" $(id). A shell would have run id
    // and ls; here they must arrive as plain text.
    const std::wstring stored = L"\"" + platform::FromUtf8(GAME_STANDIN) + LR"~(" "a \"b\" $(id)" ;ls)~";
    platform::StartProcess(testlinks::GameStartOf(stored, L"h \"x\" $(id)", L"1", L"a b\\"), 1);
    // Host and port are joined to one word and the password is attached to its option, so blanks,
    // quotes and the final backslash in them pass through without splitting or escaping.
    EXPECT_EQ(WaitForRecord(record_),
              (Args{GAME_STANDIN, "a \"b\" $(id)", ";ls", "-connect", "h \"x\" $(id):1", "-password=a b\\"}));
}

// Split from one line, a quote the stored command leaves open took the
// game's arguments into its own: they are a list, and stay three words.
TEST_F(PosixProcessStart, AQuoteTheStoredCommandLeavesOpenTakesNoneOfTheGamesArguments) {
    // The last quote is never closed, so that word runs to the end of the stored text and gives
    // -windowed. The host and the password are added after the splitting and cannot fall inside
    // it.
    const std::wstring stored = L"\"" + platform::FromUtf8(GAME_STANDIN) + L"\" \"-windowed";
    platform::StartProcess(testlinks::GameStartOf(stored, L"h", L"1", L"se cret"), 1);
    EXPECT_EQ(WaitForRecord(record_), (Args{GAME_STANDIN, "-windowed", "-connect", "h:1", "-password=se cret"}));
}

// Two prefixes hold the game; the one the first read chose loses it before
// the launch reads again. The start goes where the launch's own read found
// the game, with the program that read resolved: nothing a read before it
// remembered.
TEST_F(PosixProcessStart, TheStartGoesWhereTheLaunchsReadFoundTheGame) {
    TempDir home, tools;
    // `first` is the prefix WINEPREFIX will name, `second` the default one under HOME.
    const std::string first = dir_ / "first", second = home / ".wine";
    for (const std::string& prefix : {first, second}) {
        std::filesystem::create_directories(prefix + "/dosdevices");
        std::filesystem::create_directories(prefix + "/drive_c/Games/VO4");
        std::filesystem::create_directories(prefix + "/drive_c/windows/system32");
        // Wine finds its drives through these links: c: leads to drive_c, which is how
        // C:\Games\VO4\vo4.exe becomes a file on disk.
        ASSERT_EQ(symlink("../drive_c", (prefix + "/dosdevices/c:").c_str()), 0);
        WriteFile(prefix + "/drive_c/Games/VO4/vo4.exe", posixtest::WindowsProgramBytes());
        // Backslashes are doubled once for C++ and once for the registry file's own escaping, so
        // the stored value is C:\Games\VO4\vo4.exe. It is the same in both prefixes, and the value
        // alone cannot tell which one was chosen.
        WriteFile(prefix + "/user.reg",
                  "WINE REGISTRY Version 2\n\n[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings] 1\n"
                  "\"1.24\"=\"C:\\\\Games\\\\VO4\\\\vo4.exe\"\n");
    }
    const std::string bin = posixtest::WineBuildBin(tools / "wine-build");
    WriteFile(bin + "/wine", posixtest::ReadFile(GAME_STANDIN), 0755);
    ScopedEnv homeVar("HOME", home.path()), prefixVar("WINEPREFIX", first), path("PATH", bin + ":/usr/bin:/bin");
    ScopedEnv config("XDG_CONFIG_HOME", home / ".config"), data("XDG_DATA_HOME", home / ".local/share");

    EXPECT_EQ(platform::GetSetting(L"VO4Launcher", L"Settings", L"1.24"), L"C:\\Games\\VO4\\vo4.exe");
    // Only the program goes; the registry of `first` still names it. The next read has to notice
    // the missing file and move on to the other prefix.
    ASSERT_EQ(unlink((first + "/drive_c/Games/VO4/vo4.exe").c_str()), 0);
    // This result carries both the origin and the resolved program, and it is what StartProcess is
    // handed below.
    const platform::StoredSetting game = platform::ReadStoredCommand(L"VO4Launcher", L"Settings", L"1.24");
    EXPECT_EQ(game.origin.kind, platform::SettingOrigin::Kind::kPrefix);
    EXPECT_EQ(game.origin.prefix, platform::FromUtf8(second));
    EXPECT_EQ(game.program.file, L"C:\\Games\\VO4\\vo4.exe");
    try {
        // The game's arguments are a list of finished words, so "se cret" stays within one of
        // them.
        platform::StartProcess({game, {L"-connect", L"h:1", L"-password=se cret"}, {L"h", L"1", L"se cret"}}, 1);
    } catch (const platform::RuntimeError& error) {
        // An error is caught to report its number and text, which an exception leaving the test
        // would not show.
        FAIL() << error.number << " " << testing::PrintToString(error.description);
    }
    EXPECT_EQ(WaitForRecord(record_),
              (Args{"wine", "C:\\Games\\VO4\\vo4.exe", "-connect", "h:1", "-password=se cret"}));
    // WINEPREFIX in this process still names `first`, so the started program must have been given
    // the prefix from the setting's origin.
    EXPECT_EQ(posixtest::ReadFile(record_ + ".wineprefix"), second);
}

TEST(PosixMessageBox, WritesTitleAndPromptToStandardError) {
    // With both display variables unset no dialog is tried, and the text on standard error is the
    // whole result.
    ScopedEnv display("DISPLAY", std::nullopt);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    // The format is title, ": ", prompt and a newline; CRLF in the prompt becomes a plain newline,
    // and the text goes out as UTF-8.
    EXPECT_EQ(StandardErrorOf([] { platform::ShowMessage(L"one\r\ntwo \u00e9", platform::kMbIconInformation, L"T"); }),
              "T: one\ntwo \xC3\xA9\n");
    // Without a title the program's name stands in for it.
    EXPECT_EQ(StandardErrorOf([] { platform::ShowMessage(L"p", platform::kMbOk); }), "VO4Launcher: p\n");
    EXPECT_EQ(StandardErrorOf([] {
                  platform::ShowUnhandledReport({9, L"Subscript out of range"});
              }),
              "VO4Launcher: Run-time error '9':\n\nSubscript out of range\n");
}

TEST(PosixMessageBox, OnADesktopAlsoShowsAZenityDialog) {
    TempDir bin;
    const std::string record = bin / "zenity-args";
    posixtest::WriteRecordingZenity(bin.path(), record);
    // Put in front, so that it is found before a zenity installed on the machine.
    ScopedEnv path("PATH", bin.path() + ":" + std::getenv("PATH"));
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    struct Case {
        // A plain function pointer is enough because the lambdas capture nothing.
        // kMbIconInformation becomes --info alone, kMbOk adds an empty --icon-name=, and an
        // unhandled error uses --error. --no-markup keeps the <b> in the first prompt as typed.
        void (*show)();
        Args zenity;
    };
    const Case cases[] = {
        {[] { platform::ShowMessage(L"a\r\nb <b>&amp;</b>", platform::kMbIconInformation, L"VO4 Launcher - Error"); },
         {"--info", "--no-markup", "--title=VO4 Launcher - Error", "--text=a\nb <b>&amp;</b>"}},
        {[] { platform::ShowMessage(L"Run-Time Error70\r\nPermission denied", platform::kMbOk); },
         {"--info", "--icon-name=", "--no-markup", "--title=VO4Launcher",
          "--text=Run-Time Error70\nPermission denied"}},
        {[] {
             platform::ShowUnhandledReport({5, L"Invalid procedure call or argument"});
         },
         {"--error", "--no-markup", "--title=VO4Launcher",
          "--text=Run-time error '5':\n\nInvalid procedure call or argument"}},
    };
    // Either variable on its own must count as a desktop session.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        // Both are unset at this point, and the next line sets the one under test, so the other
        // cannot be what opens the dialog.
        ScopedEnv display("DISPLAY", std::nullopt);
        ScopedEnv session(variable, ":99");
        for (const Case& c : cases) {
            // A record left by the previous case would satisfy the check below even if no dialog
            // had been started.
            unlink(record.c_str());
            StandardErrorOf(c.show);
            // The box is modal: the arguments are there as soon as it returns.
            ASSERT_EQ(access(record.c_str(), F_OK), 0);
            Args expected = c.zenity;
            EXPECT_EQ(WaitForRecord(record), expected);
        }
    }
    // Without a desktop session, standard error only.
    ScopedEnv display("DISPLAY", std::nullopt);
    unlink(record.c_str());
    StandardErrorOf([] { platform::ShowMessage(L"p", platform::kMbOk); });
    EXPECT_NE(access(record.c_str(), F_OK), 0);
}

// A stand-in dialog program in `folder` that appends its arguments, one
// run a line, to `log`, and first does `behaviour` (shell built-ins only).
void WriteDialogStandIn(const std::string& folder, const std::string& name, const std::string& log,
                        const std::string& behaviour = "") {
    // Each argument is followed by `|` and each run by a newline, so the log shows how often the
    // program ran and with what. The log is written before `behaviour` runs, so a run that ends in
    // failure is recorded too. Built-ins are needed because PATH will hold nothing but this
    // folder.
    WriteFile(folder + "/" + name,
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\" >> '" + log + "'; done\nprintf '\\n' >> '" + log +
                  "'\n" + behaviour,
              0755);
}

// Standard error comes first in importance, then zenity, then kdialog. A refused icon option leads
// to a second zenity run without it, a zenity that cannot show the box leads to kdialog, and a box
// the player closed must not appear again.
TEST(PosixMessageBox, ShowsOnEveryZenityAndWithoutOne) {
    // zenity 3.90 to 3.92 refuse --icon-name as this one does.
    const std::string refusesIcon =
        "for a in \"$@\"; do case $a in --icon-name*) "
        "echo 'This option is not available. Please see --help for all possible usages.' >&2; exit 255;; esac; done\n";
    // The log line of that second run: the first one's arguments without --icon-name=. The
    // expected log of both icon cases is therefore two lines, and kdialog is not used.
    const std::string plainBox = "--info|--no-markup|--title=VO4Launcher|--text=Run-Time Error5\nx|";
    const struct {
        // The closed box and the broken zenity both fail without having been given an icon option.
        // Status 1 counts as the player's answer, even with a warning on standard error, and
        // leaves kdialog's log empty; status 255 passes the same message on to kdialog.
        const char* what;
        std::string zenity;  // its behaviour; nullptr-like "none": no zenity at all
        bool kdialog;
        void (*show)();
        std::string zenityRuns, kdialogRuns;
    } cases[] = {
        {"a zenity that refuses the icon option", refusesIcon, false,
         [] { platform::ShowMessage(L"Run-Time Error5\r\nx", platform::kMbOk); },
         "--info|--icon-name=|--no-markup|--title=VO4Launcher|--text=Run-Time Error5\nx|\n" + plainBox + "\n", ""},
        {"a zenity that refuses it with GLib's words and 1", "echo 'Unknown option --icon-name=' >&2; exit 1\n", false,
         [] { platform::ShowMessage(L"Run-Time Error5\r\nx", platform::kMbOk); },
         "--info|--icon-name=|--no-markup|--title=VO4Launcher|--text=Run-Time Error5\nx|\n" + plainBox + "\n", ""},
        {"closed by the player: shown once", "echo 'Gtk-WARNING: cannot open display' >&2; exit 1\n", true,
         [] { platform::ShowMessage(L"p", platform::kMbIconInformation, L"T"); },
         "--info|--no-markup|--title=T|--text=p|\n", ""},
        {"a zenity that cannot show anything", "exit 255\n", true,
         [] { platform::ShowMessage(L"p", platform::kMbIconInformation, L"T"); },
         "--info|--no-markup|--title=T|--text=p|\n", "--title|T|--msgbox|p|\n"},
        {"no zenity: kdialog", "none", true, [] { platform::ShowMessage(L"p", platform::kMbIconInformation, L"T"); },
         "", "--title|T|--msgbox|p|\n"},
        {"no zenity: kdialog's error box", "none", true,
         [] {
             platform::ShowUnhandledReport({9, L"Subscript out of range"});
         },
         "", "--title|VO4Launcher|--error|Run-time error '9':\n\nSubscript out of range|\n"},
        {"neither", "none", false, [] { platform::ShowMessage(L"p", platform::kMbOk); }, "", ""},
    };
    // Makes this a desktop session, so that the dialogs are tried.
    ScopedEnv display("DISPLAY", ":99");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir bin;
        if (c.zenity != "none") WriteDialogStandIn(bin.path(), "zenity", bin / "zenity.log", c.zenity);
        if (c.kdialog) WriteDialogStandIn(bin.path(), "kdialog", bin / "kdialog.log");
        // Nothing of the usual PATH is kept, or a zenity or kdialog installed on the machine would
        // be found where the case says there is none.
        ScopedEnv path("PATH", bin.path());
        // Standard error always has it.
        EXPECT_NE(StandardErrorOf(c.show), "");
        // A log that does not exist means the program never ran, and is compared as empty text.
        EXPECT_EQ(access((bin / "zenity.log").c_str(), F_OK) == 0 ? posixtest::ReadFile(bin / "zenity.log") : "",
                  c.zenityRuns);
        EXPECT_EQ(access((bin / "kdialog.log").c_str(), F_OK) == 0 ? posixtest::ReadFile(bin / "kdialog.log") : "",
                  c.kdialogRuns);
    }
}

}  // namespace
