// The POSIX program from the outside: a link in, the stand-in game started
// or the reason on standard error, and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "SentLinks.h"
#include "posix/EndToEndFixture.h"
#include "posix/ShownText.h"
#include "posix/TestSupport.h"

namespace {

using namespace endtoend;

TEST_F(EndToEnd, StartsTheRequestedVersionConnectedToTheServer) {
    Install(kNotInstalled, GAME_STANDIN);
    const Outcome outcome = Launch({"vo4://secret@play.example.net:2302/1.24"});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(posixtest::WaitForRecord(record_),
              (Args{GAME_STANDIN, "-connect", "play.example.net:2302", "-password=secret"}));
}

TEST_F(EndToEnd, AnUnquotedStoredPathStartsThatFileNotOnePlantedAtABlank) {
    const std::string real = dir_ / "Games/VO4 1.24/vo4";
    WriteFile(real, posixtest::ReadFile(GAME_STANDIN), 0755);
    WriteFile(dir_ / "Games/VO4", "#!/bin/sh\ntouch \"$VO4_STANDIN_RECORD.planted\"\n", 0755);
    WriteFile(dir_ / "config/VO4Launcher/settings.ini", "[Settings]\n1.24=" + real + "\n");
    EXPECT_EQ(Launch({"vo4://se%20cret@h:1/1.24"}).standardError, "");
    EXPECT_EQ(posixtest::WaitForRecord(record_), (Args{real, "-connect", "h:1", "-password=se cret"}));
    EXPECT_TRUE(posixtest::WaitForEveryProcessStarted());
    EXPECT_FALSE(std::filesystem::exists(record_ + ".planted"));
}

TEST_F(EndToEnd, GivesTheGameTheLinksTextsAsTheyStand) {
    // Blanks, quotes and non-ASCII from the link, and an invalid byte.
    Install(GAME_STANDIN, kNotInstalled);
    const Outcome outcome = Launch({"\"vo4://p\\\\a\"ss  -x@h\xC3\xA9\xFF", "-y:", "/1.23", "trailing\""});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(posixtest::WaitForRecord(record_),
              (Args{GAME_STANDIN, "-connect", "h\xC3\xA9\xEF\xBF\xBD -y: ", "-password=p\\\\ass  -x"}));
}

TEST_F(EndToEnd, DecodesLinksAsBrowsersSendThem) {
    Install(kNotInstalled, GAME_STANDIN);
    for (const testlinks::SentLink& c : testlinks::kSentLinks) {
        const std::string sent = platform::ToUtf8(c.sent);
        SCOPED_TRACE(sent);
        unlink(record_.c_str());
        EXPECT_EQ(Launch({sent}).standardError, "");
        EXPECT_EQ(posixtest::WaitForRecord(record_), (Args{GAME_STANDIN, "-connect", platform::ToUtf8(c.hostAndPort),
                                                           "-password=" + platform::ToUtf8(c.password)}));
    }
}

TEST_F(EndToEnd, ShowsWhyItCannotStartTheGame) {
    const std::string missing = dir_ / "gone/vo4";
    WriteFile(dir_ / "plain-file", "not a program", 0644);
    WriteFile(dir_ / "no-interpreter", "#!/nonexistent/interpreter\n", 0755);
    struct Case {
        std::string path123, path124;
        Args arguments;
        std::string message;
    };
    const std::string tryAgain = posixtest::Shown(posixtest::messages::kGameGone);
    const Case cases[] = {
        {GAME_STANDIN, GAME_STANDIN, {}, posixtest::Shown(posixtest::messages::kNoLink)},
        {GAME_STANDIN, GAME_STANDIN, {"\"\""}, ""},
        {GAME_STANDIN, kNotInstalled, {"vo4://h/1.24"}, posixtest::Shown(posixtest::messages::NoSuchVersion(L"1.24"))},
        {kNotInstalled, GAME_STANDIN, {"vo4://h/1.23"}, posixtest::Shown(posixtest::messages::NoSuchVersion(L"1.23"))},
        {kNotInstalled, missing, {"vo4://h/1.24"}, tryAgain},
        {kNotInstalled, "", {"vo4://h/1.24"}, tryAgain},
        {kNotInstalled, dir_ / "plain-file", {"vo4://h/1.24"}, posixtest::FailureHead(70) + "Permission denied\n"},
        // Something other than the game is missing: named, no re-install.
        {kNotInstalled,
         dir_ / "no-interpreter",
         {"vo4://h/1.24"},
         posixtest::FailureHead(5) + "/nonexistent/interpreter: No such file or directory\n"},
        {kNotInstalled,
         R"(vo4-wine-nowhere "C:\Games\Velvet Orbit 4\vo4.exe")",
         {"vo4://h/1.24"},
         posixtest::FailureHead(5) + "vo4-wine-nowhere: command not found\n"},
        {kNotInstalled, GAME_STANDIN, {"vo4://-exec/1.24"}, posixtest::kRefused},
        // One bare word is the game's own name.
        {kNotInstalled, "Not-Available", {"vo4://h/1.24"}, tryAgain},
    };
    for (const Case& c : cases) {
        Install(c.path123, c.path124);
        SCOPED_TRACE(c.arguments.empty() ? "no link" : c.arguments[0]);
        const Outcome outcome = Launch(c.arguments);
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.standardError, c.message.empty() ? cases[0].message : c.message);
        EXPECT_FALSE(GameStarted());
    }
}

TEST_F(EndToEnd, RefusesALinkThatNoCommandLineCanCarry) {
    Install(kNotInstalled, GAME_STANDIN);
    std::string emoji;
    for (int i = 0; i < 8000; ++i) emoji += "%F0%9F%98%80";
    const std::string refused[] = {
        // A decoded NUL, another C0 control character or DEL, anywhere.
        "vo4://se%00cret@h/1.24",
        "vo4://se%0Acret@h/1.24",
        "vo4://se%0Dcret@h/1.24",
        "vo4://p@h%09x:1/1.24",
        "vo4://p@h:1%1B/1.24",
        "vo4://se%7Fcret@h/1.24",
        "vo4://se%1Fcret@h/1.24",
        // Windows' limit holds for the POSIX build too, in UTF-16 units:
        // 28,000 characters, 36,000 units.
        "vo4://" + std::string(32760, 'p') + "@h:1/1.24",
        "vo4://" + std::string(20000, 'a') + emoji + "@h:1/1.24",
    };
    for (const std::string& link : refused) {
        SCOPED_TRACE(link.substr(0, 40));
        const Outcome outcome = Launch({link});
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.standardError, posixtest::kRefused);
        EXPECT_FALSE(GameStarted());
    }
}

// The link-safety rule on this build's settings.ini route, both ways, with
// a stand-in `wine` and wrappers (the real ones run in real-prefix.sh): a
// chain known to pass words on gives the game any text unchanged; any other
// form is refused a text that is not simple, starting nothing, and still
// takes a simple one.
TEST_F(EndToEnd, OnlyAChainKnownToPassWordsOnGetsAnyTextFromALink) {
    TempDir bin;
    // Wine where a Wine build keeps it, and the wrappers where a package
    // manager installs them (~/.nix-profile): known by where they lie.
    const std::string wineBin = posixtest::WineBuildBin(bin / "wine-build"), nix = dir_ / "home/.nix-profile/bin";
    const std::string wine = wineBin + "/wine";
    WriteFile(wine, posixtest::ReadFile(GAME_STANDIN), 0755);
    for (const char* wrapper : {"gamemoderun", "mangohud", "prime-run", "obs-gamecapture"}) {
        WriteFile(nix + "/" + wrapper, "#!/bin/sh\n[ \"$1\" = --dlsym ] && shift\nexec \"$@\"\n", 0755);
    }
    // The default prefix, with the game and the Windows folder in it.
    const std::string prefix = dir_ / "home/.wine";
    std::filesystem::create_directories(prefix + "/drive_c/Games/VO4");
    std::filesystem::create_directories(prefix + "/drive_c/windows/command");
    std::filesystem::create_directories(prefix + "/dosdevices");
    ASSERT_EQ(symlink("../drive_c", (prefix + "/dosdevices/c:").c_str()), 0);
    WriteFile(prefix + "/drive_c/Games/VO4/vo4.exe", posixtest::WindowsProgramBytes());
    WriteFile(prefix + "/drive_c/Games/VO4/run.bat", "@\"C:\\Games\\VO4\\vo4.exe\" %*\r\n");
    WriteFile(prefix + "/drive_c/windows/command/start.exe", posixtest::WindowsProgramBytes());
    WriteFile(prefix + "/drive_c/VO4 bat.lnk", "L\0\0\0", 0644);
    const std::map<std::string, std::string> environment{{"PATH", wineBin + ":" + nix + ":/usr/bin:/bin"}};
    const std::string game = R"("C:\Games\VO4\vo4.exe")";

    const std::string hostile = "vo4://a%22b%20c%26d$(touch%20X);e%5C%22%60x%60@play.example.net:2302/1.24";
    const Args anyText = {"-connect", "play.example.net:2302", "-password=a\"b c&d$(touch X);e\\\"`x`"};
    for (const std::string& form : {
             "wine " + game,
             "WINEDEBUG=-all wine " + game,
             "WINEPREFIX=\"" + prefix + "\" wine " + game,
             "env WINEPREFIX=" + prefix + " WINEDEBUG=-all wine " + game,
             "gamemoderun mangohud --dlsym prime-run obs-gamecapture nice -n 5 taskset -c 0 wine " + game,
             "wine start /unix \"" + prefix + "/drive_c/Games/VO4/vo4.exe\"",
             "wine explorer /desktop=vo4,800x600 " + game,
             "\"" + std::string(GAME_STANDIN) + "\" -windowed",
         }) {
        SCOPED_TRACE(form);
        Install(kNotInstalled, form);
        unlink(record_.c_str());
        EXPECT_EQ(Launch({hostile}, environment).standardError, "");
        const Args record = posixtest::WaitForRecord(record_);
        ASSERT_GE(record.size(), 3u);
        EXPECT_EQ(Args(record.end() - 3, record.end()), anyText);
    }

    const std::string canary = dir_ / "PWNED";
    for (const std::string& form : {
             std::string(R"(wine "C:\Games\VO4\run.bat")"), std::string(R"(wine C:\Games\VO4\run)"),
             std::string(R"(wine "C:\VO4 bat.lnk")"),
             "env WINEPREFIX=\"" + prefix + "\" wine C:\\windows\\command\\start.exe /Unix \"" + prefix +
                 "/drive_c/VO4 bat.lnk\"",
             std::string(R"(wine start /wait C:\Games\VO4\run)"), std::string(R"(wine cmd /c C:\Games\VO4\vo4.exe)"),
             std::string(R"(env -S "wine C:\\Games\\VO4\\run.bat -windowed")"),
             std::string(R"(sh -c "cd /tmp && exec wine C:/Games/VO4/run.bat \"$@\"" vo4)"),
             std::string(R"(bash -c "wine C:/Games/VO4/run.bat \"$@\"" vo4)"),
             std::string(R"(gamemoderun sh -c "wine C:/Games/VO4/vo4.exe \"$@\"" vo4)"),
             "wine " + game + "x",  // gone: Wine would say so, not the launcher
         }) {
        SCOPED_TRACE(form);
        Install(kNotInstalled, form);
        for (const std::string& link :
             {hostile, "vo4://a;touch%20" + canary + "@h/1.24", "vo4://x$(touch${IFS}" + canary + ")@h/1.24",
              "vo4://p@h:1%26touch%20" + canary + "/1.24", std::string("vo4://se%20cret@h/1.24")}) {
            SCOPED_TRACE(link);
            unlink(record_.c_str());
            EXPECT_EQ(Launch({link}, environment).standardError, posixtest::kRefused);
            EXPECT_FALSE(GameStarted());
        }
        EXPECT_FALSE(std::filesystem::exists(canary));
        EXPECT_EQ(Launch({"vo4://Se.cr-et_42+x@play.example.net:2302/1.24"}, environment).standardError, "");
        const Args record = posixtest::WaitForRecord(record_);
        ASSERT_GE(record.size(), 3u);
        EXPECT_EQ(Args(record.end() - 3, record.end()),
                  (Args{"-connect", "play.example.net:2302", "-password=Se.cr-et_42+x"}));
    }
}

// The game is known by what it is: Wine's own programs (a runner's copy
// too), a program given a file of its own (a script, whatever its reader),
// and interpreters under the names their distributions ship are never the
// game, and get only simple texts; each form is live, a simple link starts
// through it. A stored game with an option word that is no file is the game.
TEST_F(EndToEnd, WinesOwnProgramsScriptsAndInterpretersAreNeverTheGame) {
    TempDir bin;
    const std::string wineBin = posixtest::WineBuildBin(bin / "wine-build");
    WriteFile(wineBin + "/wine", posixtest::ReadFile(GAME_STANDIN), 0755);
    const std::string home = dir_ / "home", prefix = home + "/.wine";
    std::filesystem::create_directories(prefix + "/dosdevices");
    std::filesystem::create_directories(prefix + "/drive_c/windows/system32");
    ASSERT_EQ(symlink("../drive_c", (prefix + "/dosdevices/c:").c_str()), 0);
    WriteFile(prefix + "/drive_c/Games/VO4/vo4.exe", posixtest::WindowsProgramBytes());
    WriteFile(prefix + "/drive_c/Games/VO4/run.bat", "@echo off\r\necho BAT %* >> C:\\vo4out\\bat.log\r\n");
    WriteFile(prefix + "/drive_c/Games/VO4/join.ahk", "Run vo4.exe %1%\n");
    WriteFile(prefix + "/drive_c/Program Files/AutoHotkey/AutoHotkeyU64.exe", posixtest::WindowsProgramBytes());
    WriteFile(prefix + "/drive_c/Tools/runner.exe", posixtest::WindowsProgramBytes());
    // Wine's own wineconsole where Lutris keeps Wine-GE: the real one when
    // Wine is installed, else a program with its mark.
    const std::string console =
        home + "/.local/share/lutris/runners/wine/wine-ge-8-26-x86_64/lib/wine/i386-windows/wineconsole.exe";
    std::string consoleBytes = posixtest::WindowsProgramBytes();
    consoleBytes.replace(0x40, 16, "Wine builtin DLL");
    if (std::string(WINE_WINDOWS_FOLDER).empty()) {
        WriteFile(console, consoleBytes, 0755);
    } else {
        WriteFile(console, posixtest::ReadFile(std::string(WINE_WINDOWS_FOLDER) + "/wineconsole.exe"), 0755);
    }
    WriteFile(dir_ / "opt/wine-devel/lib/wine/i386-windows/winedbg.exe", consoleBytes, 0755);
    for (const char* interpreter : {".linuxbrew/bin/gawk", ".cargo/bin/nu"}) {
        WriteFile(home + "/" + interpreter, posixtest::ReadFile(GAME_STANDIN), 0755);
    }
    WriteFile(dir_ / "tools/run", posixtest::ReadFile(GAME_STANDIN), 0755);
    WriteFile(home + "/join.awk", "{ print }\n");
    WriteFile(home + "/join.nu", "print $in\n");
    const std::map<std::string, std::string> environment{{"PATH", wineBin + ":/usr/bin:/bin"}};
    const auto store = [&](const std::string& form) {
        WriteFile(dir_ / "config/VO4Launcher/settings.ini", "[Settings]\n1.23=not-available\n1.24=" + form + "\n");
    };

    const std::string canary = dir_ / "PWNED";
    for (const std::string& form : {
             "wine " + console + R"( C:\Games\VO4\run.bat)",
             "wine " + dir_ / "opt/wine-devel/lib/wine/i386-windows/winedbg.exe" + R"( C:\Games\VO4\run.bat)",
             std::string(R"(wine "C:\Program Files\AutoHotkey\AutoHotkeyU64.exe" C:\Games\VO4\join.ahk)"),
             std::string(R"(wine "C:\Program Files\AutoHotkey\AutoHotkeyU64.exe" /ErrorStdOut)"),
             std::string(R"(wine C:\Tools\runner.exe C:\Games\VO4\join.ahk)"),
             home + "/.linuxbrew/bin/gawk -f " + home + "/join.awk",
             home + "/.cargo/bin/nu " + home + "/join.nu",
             dir_ / "tools/run " + home + "/join.nu",
             dir_ / "tools/run --script=" + home + "/join.awk",
         }) {
        SCOPED_TRACE(form);
        store(form);
        for (const std::string& link :
             {"vo4://x%24(touch%20" + canary + ")%3B@h.example/1.24",
              std::string("vo4://x&echo.PWNED>>C:%5Cvo4out%5Ccanary.txt@h/1.24"),
              "vo4://a;touch%20" + canary + "@h/1.24", std::string("vo4://se%20cret@h/1.24")}) {
            SCOPED_TRACE(link);
            unlink(record_.c_str());
            EXPECT_EQ(Launch({link}, environment).standardError, posixtest::kRefused);
            EXPECT_FALSE(GameStarted());
        }
        EXPECT_FALSE(std::filesystem::exists(canary));
        EXPECT_EQ(Launch({"vo4://abc@h.example:2302/1.24"}, environment).standardError, "");
        const Args record = posixtest::WaitForRecord(record_);
        ASSERT_GE(record.size(), 3u);
        EXPECT_EQ(Args(record.end() - 3, record.end()), (Args{"-connect", "h.example:2302", "-password=abc"}));
    }

    for (const std::string& form : {std::string(R"(wine C:\Tools\runner.exe -windowed --list=C:\Games\VO4\gone)"),
                                    dir_ / "tools/run -fullscreen"}) {
        SCOPED_TRACE(form);
        store(form);
        unlink(record_.c_str());
        EXPECT_EQ(Launch({"vo4://a%22b%20c%26d$(touch%20X)@h:1/1.24"}, environment).standardError, "");
        const Args record = posixtest::WaitForRecord(record_);
        ASSERT_GE(record.size(), 3u);
        EXPECT_EQ(Args(record.end() - 3, record.end()), (Args{"-connect", "h:1", "-password=a\"b c&d$(touch X)"}));
    }
}

TEST_F(EndToEnd, AWindowsGameUnderWineIsStartedThroughWineOnPath) {
    TempDir bin;
    WriteFile(bin / "wine", posixtest::ReadFile(GAME_STANDIN), 0755);
    Install(kNotInstalled, R"(wine "C:\Games\Velvet Orbit 4\vo4.exe")");
    const Outcome outcome = Launch({"vo4://secret@play.example.net:2302/1.24"}, {{"PATH", bin.path()}});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(posixtest::WaitForRecord(record_), (Args{"wine", R"(C:\Games\Velvet Orbit 4\vo4.exe)", "-connect",
                                                       "play.example.net:2302", "-password=secret"}));
}

TEST_F(EndToEnd, TheGameGetsOnlyTheStandardDescriptorsAndNoPipeOfOurCallers) {
    Install(kNotInstalled, GAME_STANDIN);
    // A descriptor a browser left open, and a game that runs on.
    const int leaked = open(LAUNCHER, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(leaked, 0);
    const Outcome outcome =
        Launch({"vo4://secret@h:1/1.24"}, {{"VO4_STANDIN_LINGER", "20"}}, posixtest::Streams::kPipes, leaked);
    close(leaked);
    // The caller's pipes ended with the launcher, not with the game.
    EXPECT_EQ(outcome.exitStatus, 0);
    ASSERT_FALSE(posixtest::WaitForRecord(record_).empty());
    const std::map<int, std::string> fds = GameDescriptors();
    EXPECT_EQ(fds, (std::map<int, std::string>{{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}}));
    kill(std::stoi(posixtest::ReadFile(record_ + ".pid")), SIGKILL);
    EXPECT_TRUE(posixtest::WaitForEveryProcessStarted());

    // Output that is a file (a terminal, a log) the game keeps.
    unlink(record_.c_str());
    Launch({"vo4://secret@h:1/1.24"});
    ASSERT_FALSE(posixtest::WaitForRecord(record_).empty());
    const std::map<int, std::string> kept = GameDescriptors();
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.count(5), 0u);
    EXPECT_EQ(kept.at(1).rfind("/tmp/vo4stdout.", 0), 0u) << kept.at(1);
    EXPECT_EQ(kept.at(2).rfind("/tmp/vo4stderr.", 0), 0u) << kept.at(2);
}

TEST_F(EndToEnd, ABrokenOrClosedStandardErrorNeitherStopsTheDialogNorTheLaunch) {
    TempDir bin;
    posixtest::WriteRecordingZenity(bin.path(), bin / "zenity-args");
    const std::map<std::string, std::string> desktop{{"DISPLAY", ":0"}, {"PATH", bin.path() + ":/usr/bin:/bin"}};
    for (const posixtest::Streams streams : {posixtest::Streams::kBrokenPipe, posixtest::Streams::kClosed}) {
        Install(kNotInstalled, GAME_STANDIN);
        unlink((bin / "zenity-args").c_str());
        unlink(record_.c_str());
        EXPECT_EQ(Launch({"vo4://h/1.23"}, desktop, streams).exitStatus, 0);
        EXPECT_EQ(posixtest::WaitForRecord(bin / "zenity-args").back(),
                  "--text=" + platform::ToUtf8(posixtest::messages::NoSuchVersion(L"1.23")));
        EXPECT_EQ(Launch({"vo4://secret@h:1/1.24"}, desktop, streams).exitStatus, 0);
        EXPECT_EQ(posixtest::WaitForRecord(record_).back(), "-password=secret");
    }
}

TEST_F(EndToEnd, TheProcessListShowsNoLinkWhileADialogIsOpen) {
    Install(kNotInstalled, kNotInstalled);
    TempDir bin;
    posixtest::WriteRecordingZenity(bin.path(), bin / "zenity-args");
    Launch({"vo4://s3cr3t-pw@play.example.net/1.23", "more"},
           {{"DISPLAY", ":0"}, {"PATH", bin.path() + ":/usr/bin:/bin"}});
    ASSERT_FALSE(posixtest::WaitForRecord(bin / "zenity-args").empty());
    const std::string shown = posixtest::ReadFile(bin / "zenity-args.cmdline");
    EXPECT_EQ(shown.rfind(LAUNCHER, 0), 0u) << shown;
    EXPECT_EQ(shown.find("s3cr3t"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("vo4://"), std::string::npos) << shown;
}

TEST_F(EndToEnd, TakesGnuOptionsBeforeTheLinkAndNeverReadsALinkAsOne) {
    Install(GAME_STANDIN, GAME_STANDIN);
    const std::string help = posixtest::ReadFile(SOURCE_DIR "/tests/posix/expected-help.txt");
    const std::string usage = "Try 'vo4launcher --help' for more information.\n";
    const struct {
        Args arguments;
        int status;
        std::string out, err;
        bool started;
    } cases[] = {
        {{"--help"}, 0, help, "", false},
        {{"--he"}, 0, help, "", false},
        {{"--version"}, 0, "vo4launcher (VO4 Launcher) 1.00\n", "", false},
        {{"--help", "vo4://h/1.24"}, 0, help, "", false},
        {{"--bogus"}, 2, "", "vo4launcher: unrecognized option '--bogus'\n" + usage, false},
        {{"--bogus", "vo4://h/1.24"}, 2, "", "vo4launcher: unrecognized option '--bogus'\n" + usage, false},
        {{"--help=x"}, 2, "", "vo4launcher: option '--help' doesn't allow an argument\n" + usage, false},
        {{"-h"}, 2, "", "vo4launcher: invalid option -- 'h'\n" + usage, false},
        {{"-x", "vo4://h/1.24"}, 2, "", "vo4launcher: invalid option -- 'x'\n" + usage, false},
        {{"--", "vo4://h/1.24"}, 0, "", "", true},
        {{"--", "-x"}, 1, "", "VO4Launcher: Run-time error '5':\n\nInvalid procedure call or argument\n", false},
        // From the link on, every word is the link's, as a shell split it.
        {{"vo4://p", "--x@h/1.24"}, 0, "", "", true},
        {{"vo4://h/1.24", "--help"}, 0, "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        unlink(record_.c_str());
        const Outcome outcome = Launch(c.arguments);
        EXPECT_EQ(outcome.exitStatus, c.status);
        EXPECT_EQ(outcome.standardOutput, c.out);
        EXPECT_EQ(outcome.standardError, c.err);
        EXPECT_EQ(GameStarted(), c.started);
    }
    // Output that cannot be written is an error, a closed one too.
    for (const char* redirect : {">/dev/full", ">&-"}) {
        for (const char* option : {"--version", "--help"}) {
            SCOPED_TRACE(std::string(option) + " " + redirect);
            const Outcome outcome =
                posixtest::Run({"/bin/sh", "-c", std::string("exec \"$0\" ") + option + " " + redirect, LAUNCHER}, {});
            EXPECT_EQ(outcome.exitStatus, 1);
            EXPECT_EQ(outcome.standardError.rfind("vo4launcher: write error: ", 0), 0u) << outcome.standardError;
        }
    }
}

TEST_F(EndToEnd, WithoutAnySettingsNoVersionIsInstalled) {
    const Outcome outcome = Launch({"vo4://h/1.24"}, {{"XDG_CONFIG_HOME", dir_ / "nowhere"}, {"HOME", ""}});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.standardError, posixtest::Shown(posixtest::messages::NoSuchVersion(L"1.24")));
}

TEST_F(EndToEnd, AMalformedLinkEndsWithTheUnhandledReportAndStatusOne) {
    Install(GAME_STANDIN, GAME_STANDIN);
    const struct {
        const char* link;
        const char* report;
    } cases[] = {
        {"vo4://play.example.net", "VO4Launcher: Run-time error '9':\n\nSubscript out of range\n"},
        {"vo4:", "VO4Launcher: Run-time error '5':\n\nInvalid procedure call or argument\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Launch({c.link});
        EXPECT_EQ(outcome.exitStatus, 1);
        EXPECT_EQ(outcome.standardError, c.report);
        EXPECT_FALSE(GameStarted());
    }
}

TEST_F(EndToEnd, OnADesktopTheMessageIsAlsoADialog) {
    Install(kNotInstalled, kNotInstalled);
    TempDir bin;
    posixtest::WriteRecordingZenity(bin.path(), bin / "zenity-args");
    const Outcome outcome = Launch({"vo4://h/1.23"}, {{"DISPLAY", ":0"}, {"PATH", bin.path() + ":/usr/bin:/bin"}});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(posixtest::WaitForRecord(bin / "zenity-args"),
              (Args{"--info", "--no-markup", "--title=" + platform::ToUtf8(posixtest::messages::kErrorTitle),
                    "--text=" + platform::ToUtf8(posixtest::messages::NoSuchVersion(L"1.23"))}));
}

}  // namespace
