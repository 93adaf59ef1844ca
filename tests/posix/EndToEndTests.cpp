// The POSIX program from the outside: a link in, the stand-in game started
// or the reason on standard error, and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "SentLinks.h"
#include "posix/ShownText.h"
#include "posix/TestSupport.h"

namespace {

using posixtest::Outcome;
using posixtest::TempDir;
using posixtest::WriteFile;
using Args = std::vector<std::string>;

const std::string kNotInstalled = "not-available";

class EndToEnd : public testing::Test {
protected:
    TempDir dir_;
    std::string record_ = dir_ / "record";

    // A path goes in quotes, as the README asks, so that a build folder with
    // a blank in its name works; any other value as it stands.
    void Install(const std::string& value123, const std::string& value124) {
        const auto stored = [](const std::string& value) {
            return value.rfind('/', 0) == 0 ? "\"" + value + "\"" : value;
        };
        WriteFile(dir_ / "config/VO4Launcher/settings.ini",
                  "[Settings]\n1.23=" + stored(value123) + "\n1.24=" + stored(value124) + "\n");
    }
    Outcome Launch(const Args& arguments, std::map<std::string, std::string> environment = {},
                   posixtest::Streams streams = posixtest::Streams::kFiles, int extraFd = -1) {
        Args argv{LAUNCHER};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        environment.insert({{"XDG_CONFIG_HOME", dir_ / "config"},
                            {"HOME", dir_ / "home"},
                            {"WINEPREFIX", ""},
                            {"VO4_STANDIN_RECORD", record_},
                            {"DISPLAY", ""},
                            {"WAYLAND_DISPLAY", ""},
                            {"DBUS_SESSION_BUS_ADDRESS", ""},
                            {"XDG_RUNTIME_DIR", ""}});
        return posixtest::Run(argv, environment, streams, extraFd);
    }
    // The game's open descriptors: number, then what it points to.
    std::map<int, std::string> GameDescriptors() const {
        std::map<int, std::string> fds;
        std::istringstream lines(posixtest::ReadFile(record_ + ".fds"));
        for (std::string line; std::getline(lines, line);) {
            fds[std::stoi(line)] = line.substr(line.find(' ') + 1);
        }
        return fds;
    }
    bool GameStarted() const {
        EXPECT_TRUE(posixtest::WaitForEveryProcessStarted());
        return access(record_.c_str(), F_OK) == 0;
    }
};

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

// A Windows game installed into a Wine prefix, as its installer leaves it:
// user.reg (and system.reg) text as Wine writes it, drive C: through
// dosdevices, the game's files under drive_c. `wine` is a stand-in.
class WinePrefix : public EndToEnd {
protected:
    TempDir prefix_;
    TempDir tools_;
    // PATH: the stand-in `wine`, where a Wine build keeps it.
    const std::string wineBin_ = posixtest::WineBuildBin(tools_ / "wine-build");
    const std::string settings_ = "[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings] 1797615664\n";
    void SetUp() override {
        std::filesystem::create_directories(prefix_ / "dosdevices");
        std::filesystem::create_directories(prefix_ / "drive_c/Program Files/Velvet Orbit 4");
        std::filesystem::create_directories(prefix_ / "drive_c/windows/system32");
        ASSERT_EQ(symlink("../drive_c", (prefix_ / "dosdevices/c:").c_str()), 0);
        WriteFile(prefix_ / "drive_c/Program Files/Velvet Orbit 4/vo4.exe", posixtest::WindowsProgramBytes());
        WriteFile(wineBin_ + "/wine", posixtest::ReadFile(GAME_STANDIN), 0755);
        WriteFile(prefix_ / "system.reg",
                  "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1\n"
                  "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n");
    }
    // The values, as lines of user.reg.
    void Store(const std::string& valueLines, const std::string& prefix = "") {
        WriteFile((prefix.empty() ? prefix_.path() : prefix) + "/user.reg",
                  "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
                  "[Software\\\\Other] 1\n\"1.24\"=\"C:\\\\elsewhere.exe\"\n\n" +
                      settings_ + valueLines);
    }
    Outcome Open(const std::string& link, std::map<std::string, std::string> environment = {}) {
        environment.insert({{"WINEPREFIX", prefix_.path()}, {"PATH", wineBin_ + ":/usr/bin:/bin"}});
        return Launch({link}, environment);
    }
    const Args started_ = {"wine", "C:\\Program Files\\Velvet Orbit 4\\vo4.exe", "-connect", "h:1",
                           "-password=se cret"};
};

TEST_F(WinePrefix, StartsTheGameThroughWineWithItsPrefix) {
    Store("\"1.23\"=\"not-available\"\n\"1.24\"=\"C:\\\\Program Files\\\\Velvet Orbit 4\\\\vo4.exe\"\n");
    const Outcome outcome = Open("vo4://se%20cret@h:1/1.24");
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(posixtest::WaitForRecord(record_), started_);
    EXPECT_EQ(posixtest::ReadFile(record_ + ".wineprefix"), prefix_.path());
    // Nothing was written anywhere in the prefix.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "config"));
}

// One version in each prefix, at the game's default folder: each link starts
// the game in the prefix that holds its version.
TEST_F(WinePrefix, EachVersionStartsInThePrefixThatHoldsIt) {
    const std::string home = dir_ / "home/.wine";
    std::filesystem::create_directories(dir_ / "home");
    std::filesystem::copy(prefix_.path(), home,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    const std::string game = "\"C:\\\\Program Files\\\\Velvet Orbit 4\\\\vo4.exe\"\n";
    Store("\"1.23\"=" + game);
    Store("\"1.24\"=" + game, home);
    for (const auto& [link, prefix] :
         {std::pair{"vo4://se%20cret@h:1/1.24", home}, std::pair{"vo4://se%20cret@h:1/1.23", prefix_.path()}}) {
        SCOPED_TRACE(link);
        unlink(record_.c_str());
        EXPECT_EQ(Open(link).standardError, "");
        EXPECT_EQ(posixtest::WaitForRecord(record_), started_);
        EXPECT_EQ(posixtest::ReadFile(record_ + ".wineprefix"), prefix);
    }
}

TEST_F(WinePrefix, FindsTheProgramAsWindowsDoesAndNeverAPlantedOne) {
    std::filesystem::create_directories(prefix_ / "drive_c/Games/VO4 1.24");
    WriteFile(prefix_ / "drive_c/Games/VO4 1.24/vo4.exe", posixtest::WindowsProgramBytes());
    WriteFile(prefix_ / "drive_c/Games/VO4.exe", posixtest::WindowsProgramBytes() + "planted");
    WriteFile(prefix_ / "drive_c/Games/runner.exe", posixtest::WindowsProgramBytes());
    const std::string tail = "-connect\nh:1\n-password=se cret";
    const struct {
        std::string stored;
        Args program;  // after "wine"
    } cases[] = {
        {R"(C:\\Games\\VO4 1.24\\vo4.exe)", {R"(C:\Games\VO4 1.24\vo4.exe)"}},
        {R"(\"C:\\Games\\VO4 1.24\\vo4.exe\" -windowed)", {R"(C:\Games\VO4 1.24\vo4.exe)", "-windowed"}},
        {R"(C:\\Games\\runner -w \"two words\")", {R"(C:\Games\runner.exe)", "-w", "two words"}},
        {R"(c:\\PROGRAM FILES\\velvet orbit 4\\VO4.EXE)", {R"(c:\PROGRAM FILES\velvet orbit 4\VO4.EXE)"}},
        {R"(C:\\Games\\..\\Games\\.\\VO4 1.24\\vo4.exe)", {R"(C:\Games\..\Games\.\VO4 1.24\vo4.exe)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        unlink(record_.c_str());
        Store("\"1.24\"=\"" + c.stored + "\"\n");
        EXPECT_EQ(Open("vo4://se%20cret@h:1/1.24").standardError, "");
        Args expected{"wine"};
        expected.insert(expected.end(), c.program.begin(), c.program.end());
        expected.insert(expected.end(), {"-connect", "h:1", "-password=se cret"});
        EXPECT_EQ(posixtest::WaitForRecord(record_), expected);
    }
}

TEST_F(WinePrefix, ComesAfterSettingsIniAndFollowsItsWineSection) {
    Store("\"1.24\"=\"C:\\\\Program Files\\\\Velvet Orbit 4\\\\vo4.exe\"\n");
    // ~/.wine when WINEPREFIX is unset.
    std::filesystem::create_directories(dir_ / "home");
    std::filesystem::create_directory_symlink(prefix_.path(), dir_ / "home/.wine");
    EXPECT_EQ(Open("vo4://se%20cret@h:1/1.24", {{"WINEPREFIX", ""}}).standardError, "");
    EXPECT_EQ(posixtest::WaitForRecord(record_), started_);
    EXPECT_EQ(posixtest::ReadFile(record_ + ".wineprefix"), dir_ / "home/.wine");

    // [Wine] prefix= wins over WINEPREFIX; wine= names the runner and its own
    // arguments.
    unlink(record_.c_str());
    TempDir runner;
    WriteFile(runner / "my wine", posixtest::ReadFile(GAME_STANDIN), 0755);
    WriteFile(dir_ / "config/VO4Launcher/settings.ini",
              "[Wine]\nprefix=~/.wine\nwine=\"" + runner / "my wine" + "\" --run \"a b\"\n");
    EXPECT_EQ(Open("vo4://se%20cret@h:1/1.24", {{"WINEPREFIX", "/nonexistent"}}).standardError, "");
    Args expected{runner / "my wine", "--run", "a b"};
    expected.insert(expected.end(), started_.begin() + 1, started_.end());
    EXPECT_EQ(posixtest::WaitForRecord(record_), expected);

    // A [Settings] section is the whole answer: the prefix is not looked at.
    unlink(record_.c_str());
    WriteFile(dir_ / "config/VO4Launcher/settings.ini", "[Settings]\n1.23=not-available\n");
    EXPECT_EQ(Open("vo4://h/1.24").standardError, posixtest::Shown(posixtest::messages::NoSuchVersion(L"1.24")));
}

TEST_F(WinePrefix, ExpandsAnExpandableValueFromThePrefixsOwnRegistry) {
    Store("\"1.24\"=str(2):\"%ProgramFiles%\\\\Velvet Orbit 4\\\\vo4.exe\"\n");
    EXPECT_EQ(Open("vo4://se%20cret@h:1/1.24").standardError, "");
    EXPECT_EQ(posixtest::WaitForRecord(record_), started_);
}

TEST_F(WinePrefix, SaysWhyItCannotStartTheGame) {
    const std::string gone = posixtest::Shown(posixtest::messages::kGameGone);
    const std::string notThere = posixtest::Shown(posixtest::messages::NoSuchVersion(L"1.24"));
    const std::string game = "\"1.24\"=\"C:\\\\Program Files\\\\Velvet Orbit 4\\\\vo4.exe\"\n";
    const struct {
        std::string values;
        std::map<std::string, std::string> environment;
        std::string message;
    } cases[] = {
        {"\"1.24\"=\"not-available\"\n", {}, notThere},
        {"\"1.23\"=\"C:\\\\vo4.exe\"\n", {}, notThere},
        {"\"1.24\"=dword:00000001\n", {}, notThere},
        {game, {{"WINEPREFIX", "/nonexistent/prefix"}}, notThere},
        {"\"1.24\"=\"C:\\\\Program Files\\\\Velvet Orbit 4\\\\gone.exe\"\n", {}, gone},
        {"\"1.24\"=\"D:\\\\vo4.exe\"\n", {}, gone},
        {"\"1.24\"=\"\"\n", {}, gone},
        // The game is there; Wine is not: the message names Wine.
        {game, {{"PATH", "/nonexistent"}}, posixtest::FailureHead(5) + "wine: command not found\n"},
        {"\"1.24\"=\"C:\\\\Program Files\\\\Velvet Orbit 4\\\\vo4.exe\"\n", {{"PATH", wineBin_}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        unlink(record_.c_str());
        Store(c.values);
        const Outcome outcome = Open("vo4://se%20cret@h:1/1.24", c.environment);
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.standardError, c.message);
        EXPECT_EQ(GameStarted(), c.message.empty());
    }
}

// What Windows and Wine do to a stored path before it is opened, and what a
// 32-bit program sees of a 64-bit prefix.
TEST_F(WinePrefix, ReadsTheStoredPathAsWineAndWindowsDo) {
    std::filesystem::create_directories(prefix_ / "drive_c/Program Files (x86)/Velvet Orbit 4");
    WriteFile(prefix_ / "drive_c/Program Files (x86)/Velvet Orbit 4/vo4.exe", posixtest::WindowsProgramBytes());
    const std::string win64 =
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1\n\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"
        "\"ProgramFilesDir (x86)\"=\"C:\\\\Program Files (x86)\"\n";
    const std::string environment = "\n[Environment] 1\n";
    const struct {
        std::string systemReg;  // empty: the fixture's 32-bit one
        std::string values;
        std::string program;  // what wine gets
    } cases[] = {
        // A 32-bit program in a 64-bit prefix: Program Files (x86).
        {win64, "\"1.24\"=str(2):\"%ProgramFiles%\\\\Velvet Orbit 4\\\\vo4.exe\"\n",
         "C:\\Program Files (x86)\\Velvet Orbit 4\\vo4.exe"},
        {win64, "\"1.24\"=str(2):\"%ProgramW6432%\\\\Velvet Orbit 4\\\\vo4.exe\"\n",
         "C:\\Program Files\\Velvet Orbit 4\\vo4.exe"},
        // Variables that use later ones, in any order of the lines.
        {"",
         "\"1.24\"=str(2):\"%GAMEDIR%\\\\vo4.exe\"\n" + environment +
             "\"GAMEDIR\"=str(2):\"%ZDRIVE%\\\\Program Files\\\\Velvet Orbit 4\"\n\"ZDRIVE\"=\"C:\"\n",
         "C:\\Program Files\\Velvet Orbit 4\\vo4.exe"},
        // "..", "." and a trailing dot or blank, as Windows reads them.
        {"", "\"1.24\"=\"C:\\\\x\\\\..\\\\Program Files\\\\.\\\\Velvet Orbit 4\\\\vo4.exe.\"\n",
         "C:\\x\\..\\Program Files\\.\\Velvet Orbit 4\\vo4.exe."},
        {"", "\"1.24\"=\"C:\\\\Program Files.\\\\Velvet Orbit 4\\\\vo4.exe \"\n",
         "C:\\Program Files.\\Velvet Orbit 4\\vo4.exe "},
    };
    const std::string fixtureSystemReg = posixtest::ReadFile(prefix_ / "system.reg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        unlink(record_.c_str());
        WriteFile(prefix_ / "system.reg", c.systemReg.empty() ? fixtureSystemReg : c.systemReg);
        Store(c.values);
        EXPECT_EQ(Open("vo4://se%20cret@h:1/1.24").standardError, "");
        EXPECT_EQ(posixtest::WaitForRecord(record_), (Args{"wine", c.program, "-connect", "h:1", "-password=se cret"}));
    }
}

TEST_F(WinePrefix, ItsSettingsLinesSayWhichPrefixAndRunnerAndNameThemWhenTheyCannotBeUsed) {
    Store("\"1.24\"=\"C:\\\\Program Files\\\\Velvet Orbit 4\\\\vo4.exe\"\n");
    TempDir other;
    const std::string spaced = other / "my prefix";
    std::filesystem::create_directories(spaced);
    std::filesystem::copy(prefix_.path(), spaced,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    WriteFile(other / "a folder/.keep", "");
    WriteFile(other / "not-executable", "#!/bin/sh\n", 0644);
    const std::string config = dir_ / "config/VO4Launcher/settings.ini";
    const std::string error5 = posixtest::FailureHead(5) + "";
    const struct {
        std::string ini;
        std::string message;  // empty: the game starts
        // The check's code for it, beside the number ("" for none); a runner
        // that may not be run is one the check says would not start, with
        // the number and code of what a click reports for it.
        std::string code = "";
    } cases[] = {
        // An empty or blank wine= is the default runner.
        {"[Wine]\nwine=\"\"\n", ""},
        {"[Wine]\nwine=   \n", ""},
        // A prefix= in quotes, like wine=.
        {"[Wine]\nprefix=\"" + spaced + "\"\n", ""},
        // Named, and not usable: the message names it.
        {"[Wine]\nprefix=" + other / "nowhere" + "\n",
         error5 + "Wine prefix " + other / "nowhere" + ": no such folder\n", "prefix-missing"},
        {"[Wine]\nprefix=" + other.path() + "\n", error5 + "Wine prefix " + other.path() + ": no user.reg in it\n",
         "registry-missing"},
        {"[Wine]\nprefix=games/pfx\n", error5 + "Wine prefix games/pfx: not an absolute folder (/… or ~/…)\n",
         "prefix-not-absolute"},
        {"[Wine]\nwine=" + other / "a folder" + "\n", error5 + other / "a folder" + ": Is a directory\n",
         "not-a-program"},
        {"[Wine]\nwine=" + other / "not-executable" + "\n",
         posixtest::FailureHead(70) + other / "not-executable" + ": Permission denied\n", "not-runnable"},
        // The game's own file, not executable: the click names no file.
        {"[Settings]\n1.24=" + other / "not-executable" + "\n", posixtest::FailureHead(70) + "Permission denied\n",
         "permission-denied"},
        {"[Wine]\nwine=\"" + other / "gone/wine" + "\" --x\n",
         error5 + other / "gone/wine" + ": No such file or directory\n", "program-missing"},
        {"[Wine]\nwine=vo4-wine-nowhere\n", error5 + "vo4-wine-nowhere: command not found\n", "command-not-found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        unlink(record_.c_str());
        WriteFile(config, c.ini);
        const Outcome outcome = Open("vo4://se%20cret@h:1/1.24");
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.standardError, c.message);
        EXPECT_EQ(GameStarted(), c.message.empty());
        // A script tells each apart by its code; the number is the player's.
        unlink(record_.c_str());
        const nlohmann::json v124 = nlohmann::json::parse(Open("--json").standardOutput).at("versions").at(1);
        EXPECT_EQ(v124.at("errorCode"), c.code);
        if (!c.code.empty() && v124.at("reason") == "not-runnable") {
            EXPECT_EQ(v124.at("wouldStart"), false);
            EXPECT_EQ(posixtest::FailureHead(v124.at("error").get<int>()),
                      c.message.substr(0, posixtest::FailureHead(70).size()));
        } else if (!c.code.empty()) {
            EXPECT_EQ(v124.at("reason"), "run-time-error");
            EXPECT_EQ(
                posixtest::FailureHead(v124.at("error").get<int>()) + v124.at("problem").get<std::string>() + "\n",
                c.message);
        }
        EXPECT_FALSE(GameStarted());
    }
}

TEST_F(WinePrefix, AUserRegPastTheSizeLimitIsNamedNotTakenForNoSettings) {
    // Sparse: 64 MiB and one byte, without writing them.
    Store("\"1.24\"=\"C:\\\\Program Files\\\\Velvet Orbit 4\\\\vo4.exe\"\n");
    ASSERT_EQ(truncate((prefix_ / "user.reg").c_str(), (64 << 20) + 1), 0);
    const Outcome outcome = Open("vo4://se%20cret@h:1/1.24");
    EXPECT_EQ(outcome.standardError,
              posixtest::FailureHead(5) + prefix_ / "user.reg" + ": larger than 64 MiB, not read\n");
    EXPECT_FALSE(GameStarted());
    // At the limit it is read.
    ASSERT_EQ(truncate((prefix_ / "user.reg").c_str(), 64 << 20), 0);
    EXPECT_EQ(Open("vo4://se%20cret@h:1/1.24").standardError, "");
    EXPECT_TRUE(GameStarted());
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

namespace {

// --check: what a link for each version would start, read from the same
// settings, resolver and link-safety rule as a click; nothing is started.
TEST_F(EndToEnd, CheckSaysWhatEachVersionWouldStartAndStartsNothing) {
    const std::string settings = dir_ / "config/VO4Launcher/settings.ini";
    const std::string wrapper = dir_ / "run game.sh";
    WriteFile(wrapper, "#!/bin/sh\nexec \"$@\"\n", 0755);
    // No desktop file in this home opens vo4:// links: every check exits 1
    // (the next test gives it one).
    const struct {
        std::string ini;
        std::string wouldStart123, wouldStart124, problem124, passwords124, because124;
    } cases[] = {
        {"[Settings]\n1.23=not-available\n1.24=\"" + std::string(GAME_STANDIN) + "\" -windowed\n", "false", "true", "",
         "any", ""},
        {"[Settings]\n1.23=\"" + std::string(GAME_STANDIN) + "\"\n1.24=" + dir_ / "gone/vo4" + "\n", "true", "false",
         "the stored program is not there", "", ""},
        // A script the link-safety rule does not know: simple passwords only,
        // and the part of the chain that decides it named.
        {"[Settings]\n1.23=not-available\n1.24=\"" + wrapper + "\" \"" + GAME_STANDIN + "\"\n", "false", "true", "",
         "simple", "'" + wrapper + "' is not a program of this system (a script, or another file)"},
        // A program given a file of its own: that file decides.
        {"[Settings]\n1.23=not-available\n1.24=\"" + std::string(GAME_STANDIN) + "\" \"" + wrapper + "\"\n", "false",
         "true", "", "simple",
         "'" + std::string(GAME_STANDIN) + "' is given the file '" + wrapper +
             "', which decides what becomes of a link's text"},
        {"[Settings]\n1.23=not-available\n1.24=not-available\n", "false", "false", "not installed", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteFile(settings, c.ini);
        const Outcome text = Launch({"--check"}, {{"XDG_DATA_DIRS", dir_ / "no-system"}});
        EXPECT_EQ(text.exitStatus, 1);
        EXPECT_EQ(text.standardError, "");
        EXPECT_NE(text.standardOutput.find("setting from: [Settings] of " + settings), std::string::npos)
            << text.standardOutput;
        const Outcome json = Launch({"--json"}, {{"XDG_DATA_DIRS", dir_ / "no-system"}});
        EXPECT_EQ(json.exitStatus, 1);
        const nlohmann::json read = nlohmann::json::parse(json.standardOutput);
        const nlohmann::json& v123 = read.at("versions").at(0);
        const nlohmann::json& v124 = read.at("versions").at(1);
        EXPECT_EQ(v123.at("version"), "1.23");
        EXPECT_EQ(v124.at("version"), "1.24");
        EXPECT_EQ(v123.at("wouldStart").dump(), c.wouldStart123);
        EXPECT_EQ(v124.at("wouldStart").dump(), c.wouldStart124);
        EXPECT_EQ(v124.at("source"), "[Settings] of " + settings);
        EXPECT_EQ(v124.at("problem").get<std::string>().rfind(c.problem124, 0), 0u) << v124.at("problem");
        // The same, as codes for a script.
        EXPECT_EQ(v124.at("route"), "settings.ini");
        EXPECT_EQ(v124.at("manager"), "");
        const std::map<std::string, std::string> reasons = {
            {"", ""}, {"the stored program is not there", "program-not-there"}, {"not installed", "not-installed"}};
        EXPECT_EQ(v124.at("reason"), reasons.at(c.problem124));
        if (c.wouldStart124 == "true") {
            EXPECT_EQ(v124.at("passwords"), c.passwords124);
            EXPECT_EQ(v124.value("passwordsBecause", ""), c.because124);
            if (!c.because124.empty()) {
                EXPECT_NE(text.standardOutput.find("because:      " + c.because124 + "\n"), std::string::npos)
                    << text.standardOutput;
            }
            const auto arguments = v124.at("arguments").get<Args>();
            ASSERT_GE(arguments.size(), 3u);
            EXPECT_EQ(Args(arguments.end() - 3, arguments.end()),
                      (Args{"-connect", "<host>:<port>", "-password=<password>"}));
        }
        EXPECT_FALSE(GameStarted());
    }
    // Nothing to read: no version, and where the launcher looked.
    std::filesystem::remove(settings);
    const Outcome nowhere = Launch({"--check"});
    EXPECT_EQ(nowhere.exitStatus, 1);
    EXPECT_NE(nowhere.standardOutput.find("setting from: nowhere: no settings.ini with [Settings], and no Wine prefix "
                                          "holds the game's key"),
              std::string::npos)
        << nowhere.standardOutput;
    // A link with it is a usage error; the check starts nothing either way.
    const Outcome withLink = Launch({"--check", "vo4://secret@h:1/1.24"});
    EXPECT_EQ(withLink.exitStatus, 2);
    EXPECT_EQ(withLink.standardError,
              "vo4launcher: --check takes no link\nTry 'vo4launcher --help' for more information.\n");
    EXPECT_FALSE(GameStarted());
}

}  // namespace

namespace {

// Who opens vo4:// links, as xdg-mime and GIO answer, in a home of its own:
// two claimants and no choice, a stale copy of ours hiding the installed
// one, and what --repair changes.
// The portable archive's desktop file lies in the player's own data folder.
// Where that folder's path has a blank, the real xdg-mime finds no default
// (it splits its list of folders at blanks), the real GIO names ours, and the
// real xdg-open outside a known desktop opens nothing: the check says so.
TEST_F(EndToEnd, CheckExplainsWhyXdgMimeMissesADataFolderWithABlank) {
    if (!std::filesystem::exists("/usr/bin/xdg-mime") || !std::filesystem::exists("/usr/bin/gio") ||
        !std::filesystem::exists("/usr/bin/xdg-open")) {
        GTEST_SKIP() << "needs xdg-utils and gio (scripts/install-deps.sh all installs them)";
    }
    const std::string home = dir_ / "home dir", data = home + "/.local/share";
    const std::string launcher = home + "/.local/bin/vo4launcher";
    std::filesystem::create_directories(home + "/.local/bin");
    std::filesystem::create_symlink(LAUNCHER, launcher);
    WriteFile(data + "/applications/vo4launcher.desktop",
              "[Desktop Entry]\nType=Application\nName=VO4 Launcher\nExec=\"" + launcher +
                  "\" %u\nMimeType=x-scheme-handler/vo4;\nNoDisplay=true\n");
    WriteFile(home + "/.config/mimeapps.list", "[Default Applications]\nx-scheme-handler/vo4=vo4launcher.desktop\n");
    WriteFile(home + "/.config/VO4Launcher/settings.ini",
              "[Settings]\n1.23=not-available\n1.24=\"" + std::string(GAME_STANDIN) + "\"\n");
    const std::map<std::string, std::string> session = {{"HOME", home},          {"XDG_CONFIG_HOME", ""},
                                                        {"XDG_DATA_HOME", ""},   {"XDG_DATA_DIRS", dir_ / "system"},
                                                        {"XDG_CONFIG_DIRS", ""}, {"XDG_CURRENT_DESKTOP", ""},
                                                        {"DESKTOP_SESSION", ""}, {"PATH", "/usr/bin:/bin"}};
    // What the real tools answer, and do, in this state.
    EXPECT_EQ(posixtest::Run({"/usr/bin/xdg-mime", "query", "default", "x-scheme-handler/vo4"}, session).standardOutput,
              "");
    EXPECT_NE(posixtest::Run({"/usr/bin/gio", "mime", "x-scheme-handler/vo4"}, session)
                  .standardOutput.find(": vo4launcher.desktop\n"),
              std::string::npos);
    std::map<std::string, std::string> noBrowser = session;
    noBrowser["BROWSER"] = "/bin/false";
    EXPECT_NE(posixtest::Run({"/usr/bin/xdg-open", "vo4://abc@h:1/1.24"}, noBrowser).exitStatus, 0);
    EXPECT_FALSE(GameStarted());

    const Outcome text = Launch({"--check"}, session);
    EXPECT_NE(text.standardOutput.find("note:          xdg-mime splits its list of data folders at blanks, so it "
                                       "never sees " +
                                       data + " and the desktop file there"),
              std::string::npos)
        << text.standardOutput;
    EXPECT_EQ(nlohmann::json::parse(Launch({"--json"}, session).standardOutput).at("links").at("xdgMimeMisses"), data);
    // Without a blank there is nothing to say.
    const Outcome plain = Launch({"--json"}, {{"XDG_DATA_DIRS", dir_ / "system"}});
    EXPECT_EQ(nlohmann::json::parse(plain.standardOutput).at("links").at("xdgMimeMisses"), "");
}

// Each state as the real GIO takes it: `gio open` starts the game or not,
// and the portal's rule (open-uri.c) on what GIO recommends. The check's
// verdict must agree with both.
TEST_F(EndToEnd, CheckAgreesWithGioAndThePortalInEachState) {
    if (!std::filesystem::exists("/usr/bin/gio") || !std::filesystem::exists("/usr/bin/update-desktop-database")) {
        GTEST_SKIP() << "needs gio and update-desktop-database (scripts/install-deps.sh all installs them)";
    }
    Install(kNotInstalled, GAME_STANDIN);
    const std::string launcher = dir_ / "bin/vo4launcher";
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_symlink(LAUNCHER, launcher);
    const auto entry = [](const std::string& exec, const std::string& more = "MimeType=x-scheme-handler/vo4;\n") {
        return "[Desktop Entry]\nType=Application\nName=Handler\nExec=" + exec + " %u\nNoDisplay=true\n" + more;
    };
    const std::string ourDefault = "[Default Applications]\nx-scheme-handler/vo4=vo4launcher.desktop\n";
    const struct {
        const char* state;
        std::string system, user, userId, mimeapps;
        bool gioStartsGame;
        const char* portal;
    } cases[] = {
        {"ours and a second claimant, ours the default (as --repair leaves it)", entry(launcher),
         entry("/usr/bin/true"), "wine-protocol-vo4.desktop", ourDefault, true, "asks"},
        {"[Added Associations] naming another program", entry(launcher), entry("/usr/bin/true", ""), "other.desktop",
         ourDefault + "[Added Associations]\nx-scheme-handler/vo4=other.desktop;\n", true, "asks"},
        {"[Removed Associations] naming ours, ours the only claimant", entry(launcher), "", "",
         "[Removed Associations]\nx-scheme-handler/vo4=vo4launcher.desktop;\n", false, "asks"},
        {"ours alone", entry(launcher), "", "", "", true, "opens"},
        {"ours alone and the default", entry(launcher), "", "", ourDefault, true, "opens"},
        {"a TryExec naming a missing file",
         entry(launcher, "MimeType=x-scheme-handler/vo4;\nTryExec=" + dir_ / "gone\n"), "", "", ourDefault, false,
         "asks"},
        {"a mimeapps.list line without =", entry(launcher), "", "", ourDefault + "a line\n", true, "opens"},
        {"a mimeapps.list ; comment", entry(launcher), "", "", "; a comment\n" + ourDefault, true, "opens"},
        {"a vo4launcher.desktop that starts /usr/bin/true", entry("/usr/bin/true"), "", "", ourDefault, false, "opens"},
        {"a user copy with Hidden=true hides the system file", entry("/usr/bin/true"),
         entry(launcher, "MimeType=x-scheme-handler/vo4;\nHidden=true\n"), "vo4launcher.desktop", ourDefault, true,
         "asks"},
        {"a user copy without MimeType hides the system file", entry("/usr/bin/true"), entry(launcher, ""),
         "vo4launcher.desktop", ourDefault, true, "asks"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const std::string root = dir_ / ("state" + std::to_string(++n));
        const std::string system = root + "/system/applications", user = root + "/data/applications";
        WriteFile(system + "/vo4launcher.desktop", c.system);
        std::filesystem::create_directories(user);
        if (!c.user.empty()) WriteFile(user + "/" + c.userId, c.user);
        for (const std::string& folder : {system, user}) {
            ASSERT_EQ(posixtest::Run({"/usr/bin/update-desktop-database", folder}, {}).exitStatus, 0);
        }
        std::filesystem::remove(dir_ / "config/mimeapps.list");
        if (!c.mimeapps.empty()) WriteFile(dir_ / "config/mimeapps.list", c.mimeapps);
        const std::map<std::string, std::string> session = {{"XDG_DATA_HOME", root + "/data"},
                                                            {"XDG_DATA_DIRS", root + "/system"},
                                                            {"XDG_CONFIG_DIRS", root + "/no-config"},
                                                            {"XDG_CURRENT_DESKTOP", ""},
                                                            {"DESKTOP_SESSION", ""},
                                                            {"HOME", root},
                                                            {"XDG_CONFIG_HOME", dir_ / "config"},
                                                            {"VO4_STANDIN_RECORD", record_},
                                                            {"DBUS_SESSION_BUS_ADDRESS", ""},
                                                            {"XDG_RUNTIME_DIR", ""},
                                                            {"DISPLAY", ""},
                                                            {"WAYLAND_DISPLAY", ""}};
        // What the real GIO does with a click.
        unlink(record_.c_str());
        posixtest::Run({"/usr/bin/gio", "open", "vo4://secret@h:1/1.24"}, session);
        const bool started = GameStarted();
        EXPECT_EQ(started, c.gioStartsGame);
        unlink(record_.c_str());
        // What it recommends, which the portal counts.
        const std::string said =
            posixtest::Run({"/usr/bin/env", "LC_ALL=C", "/usr/bin/gio", "mime", "x-scheme-handler/vo4"}, session)
                .standardOutput;
        const std::size_t recommended = said.find("Recommended applications:\n");
        const std::string listed = said.substr(recommended == std::string::npos ? said.size() : recommended);
        const auto count = std::count(listed.begin(), listed.end(), '\t');

        const Outcome json = Launch({"--json"}, session);
        const nlohmann::json links = nlohmann::json::parse(json.standardOutput).at("links");
        EXPECT_EQ(links.at("gioDefaultOurs"), started) << links.dump(2) << said;
        EXPECT_EQ(links.at("portal"), c.portal) << links.dump(2) << said;
        EXPECT_EQ(links.at("portal") == "opens", count == 1) << said;
        const bool reaches = started && count == 1;
        EXPECT_EQ(links.at("reachUs"), reaches) << links.dump(2);
        EXPECT_EQ(json.exitStatus, reaches ? 0 : 1);
        EXPECT_EQ(links.at("portalStore"), "no session bus");
        const Outcome text = Launch({"--check"}, session);
        EXPECT_EQ(text.standardOutput.find("  links reach vo4launcher\n") != std::string::npos, reaches)
            << text.standardOutput;
        EXPECT_FALSE(GameStarted());
    }
}

// --repair writes the list that wins for the running desktop, in place:
// every other byte, the mode and a symlink kept; a read-only list refused
// and left as it was; a second run has nothing to do. The real GIO then
// names ours.
TEST_F(EndToEnd, RepairWritesTheListThatWinsAndKeepsEverythingElse) {
    if (!std::filesystem::exists("/usr/bin/gio") || !std::filesystem::exists("/usr/bin/update-desktop-database")) {
        GTEST_SKIP() << "needs gio and update-desktop-database (scripts/install-deps.sh all installs them)";
    }
    Install(kNotInstalled, GAME_STANDIN);
    const std::string launcher = dir_ / "bin/vo4launcher", system = dir_ / "system/applications";
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_symlink(LAUNCHER, launcher);
    WriteFile(system + "/vo4launcher.desktop", "[Desktop Entry]\nType=Application\nName=VO4 Launcher\nExec=" +
                                                   launcher + " %u\nMimeType=x-scheme-handler/vo4;\nNoDisplay=true\n");
    // Another program the player once chose (GIO passes over a default that
    // does not claim the scheme).
    WriteFile(dir_ / "data/applications/other.desktop",
              "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/true %u\nNoDisplay=true\n"
              "MimeType=x-scheme-handler/vo4;\n");
    for (const std::string& folder : {system, std::string(dir_ / "data/applications")}) {
        ASSERT_EQ(posixtest::Run({"/usr/bin/update-desktop-database", folder}, {}).exitStatus, 0);
    }
    const std::string config = dir_ / "config", fixed = "x-scheme-handler/vo4=vo4launcher.desktop;";
    const std::string big = "# " + std::string(6u << 20, 'x') + "\n";
    const struct {
        const char* state;
        std::string desktop, file, before, after;  // the list that wins, before and after
        std::string other = "", otherBytes = "";   // a list that must stay as it is
        bool symlinked = false, readOnly = false;
    } cases[] = {
        {"no list at all", "", "mimeapps.list", "", "[Default Applications]\n" + fixed + "\n"},
        {"comments, CRLF and no final newline", "", "mimeapps.list",
         "# mine\r\n[Default Applications]\r\ntext/plain=a.desktop\r\nx-scheme-handler/vo4=other.desktop\r\n"
         "[Added Associations]\r\ntext/plain=a.desktop;",
         "# mine\r\n[Default Applications]\r\ntext/plain=a.desktop\r\n" + fixed +
             "other.desktop;\r\n[Added Associations]\r\ntext/plain=a.desktop;"},
        {"KDE's own list wins", "KDE", "kde-mimeapps.list",
         "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n",
         "[Default Applications]\n" + fixed + "other.desktop;\n", "mimeapps.list",
         "[Default Applications]\nx-scheme-handler/vo4=vo4launcher.desktop\n"},
        {"ubuntu:GNOME: GNOME's own list wins", "ubuntu:GNOME", "gnome-mimeapps.list",
         "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n",
         "[Default Applications]\n" + fixed + "other.desktop;\n", "mimeapps.list",
         "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n"},
        {"[Default Applications] twice: the later counts", "", "mimeapps.list",
         "[Default Applications]\nx-scheme-handler/vo4=vo4launcher.desktop\n[Added Associations]\n"
         "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n",
         "[Default Applications]\nx-scheme-handler/vo4=vo4launcher.desktop\n[Added Associations]\n"
         "[Default Applications]\n" +
             fixed + "other.desktop;\n"},
        {"[Removed Associations] naming ours", "", "mimeapps.list",
         "[Removed Associations]\nx-scheme-handler/vo4=vo4launcher.desktop;\n",
         "[Removed Associations]\n[Default Applications]\n" + fixed + "\n"},
        {"a symlinked list", "", "mimeapps.list", "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n",
         "[Default Applications]\n" + fixed + "other.desktop;\n", "", "", true},
        {"a read-only list", "", "mimeapps.list", "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n",
         "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n", "", "", false, true},
        {"a 6 MB list", "", "mimeapps.list", big + "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n" + big,
         big + "[Default Applications]\n" + fixed + "other.desktop;\n" + big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        for (const char* name : {"mimeapps.list", "kde-mimeapps.list", "gnome-mimeapps.list"}) {
            std::filesystem::remove(config + "/" + name);
        }
        std::filesystem::remove_all(dir_ / "dotfiles");
        const std::string list = config + "/" + c.file;
        const std::string real = c.symlinked ? std::string(dir_ / "dotfiles/mimeapps.list") : list;
        if (!c.before.empty()) WriteFile(real, c.before, c.readOnly ? 0444 : 0640);
        if (c.symlinked) std::filesystem::create_symlink(real, list);
        if (!c.other.empty()) WriteFile(config + "/" + c.other, c.otherBytes);
        const std::map<std::string, std::string> session = {{"XDG_DATA_HOME", dir_ / "data"},
                                                            {"XDG_DATA_DIRS", dir_ / "system"},
                                                            {"XDG_CONFIG_DIRS", dir_ / "no-config"},
                                                            {"XDG_CURRENT_DESKTOP", c.desktop},
                                                            {"DESKTOP_SESSION", ""},
                                                            {"XDG_CONFIG_HOME", config},
                                                            {"HOME", dir_ / "home"}};
        const auto gioSays = [&] {
            return posixtest::Run({"/usr/bin/env", "LC_ALL=C", "/usr/bin/gio", "mime", "x-scheme-handler/vo4"}, session)
                .standardOutput;
        };
        const std::string gioBefore = gioSays();
        // The check names the list that wins, as GIO takes it.
        const nlohmann::json links = nlohmann::json::parse(Launch({"--json"}, session).standardOutput).at("links");
        if (!c.before.empty() && c.before.find("=other.desktop\n") != std::string::npos) {
            EXPECT_NE(gioBefore.find(": other.desktop\n"), std::string::npos) << gioBefore;
            EXPECT_EQ(links.at("storedChoice"), "other.desktop in " + list);
        }
        const Outcome repaired = Launch({"--repair"}, session);
        EXPECT_EQ(posixtest::ReadFile(real), c.after);
        EXPECT_EQ(c.symlinked, std::filesystem::is_symlink(list));
        if (!c.before.empty()) {
            EXPECT_EQ(std::filesystem::status(real).permissions(),
                      c.readOnly ? std::filesystem::perms(0444) : std::filesystem::perms(0640));
        }
        if (!c.other.empty()) {
            EXPECT_EQ(posixtest::ReadFile(config + "/" + c.other), c.otherBytes);
        }
        if (c.readOnly) {
            EXPECT_EQ(repaired.exitStatus, 1);
            EXPECT_NE(repaired.standardOutput.find(real + " is not writable (mode 0444), so nothing changed"),
                      std::string::npos)
                << repaired.standardOutput;
            continue;
        }
        // Two programs claim vo4, so the portal still asks: the repair says so.
        EXPECT_EQ(repaired.exitStatus, 1) << repaired.standardOutput;
        EXPECT_EQ(repaired.standardOutput.rfind("In " + list, 0), 0u) << repaired.standardOutput;
        EXPECT_NE(repaired.standardOutput.find("choose VO4 Launcher there three times"), std::string::npos);
        EXPECT_NE(gioSays().find(": vo4launcher.desktop\n"), std::string::npos) << gioSays();
        const Outcome again = Launch({"--repair"}, session);
        EXPECT_EQ(again.exitStatus, 1);
        EXPECT_EQ(again.standardOutput.rfind(
                      "Nothing to do: vo4launcher.desktop is already the default for vo4:// links.\n", 0),
                  0u)
            << again.standardOutput;
        EXPECT_EQ(posixtest::ReadFile(real), c.after);
    }
}

TEST_F(EndToEnd, CheckSaysWhoOpensLinksAndRepairMakesItOurs) {
    if (!std::filesystem::exists("/usr/bin/xdg-mime") || !std::filesystem::exists("/usr/bin/gio")) {
        GTEST_SKIP() << "needs xdg-mime and gio (scripts/install-deps.sh all installs them)";
    }
    Install(kNotInstalled, GAME_STANDIN);
    const std::string home = dir_ / "home", system = dir_ / "system";
    const std::map<std::string, std::string> session = {{"XDG_DATA_HOME", home + "/.local/share"},
                                                        {"XDG_DATA_DIRS", system},
                                                        {"XDG_CONFIG_DIRS", dir_ / "system-config"},
                                                        {"XDG_CURRENT_DESKTOP", ""},
                                                        {"DESKTOP_SESSION", ""}};
    const auto desktopFile = [](const std::string& exec) {
        return "[Desktop Entry]\nType=Application\nName=Handler\nExec=" + exec +
               " %u\nMimeType=x-scheme-handler/vo4;\nNoDisplay=true\n";
    };
    // Unquoted, as the package has it: xdg-mime passes over an entry whose
    // quoted Exec it cannot find. The temporary folder has no blank in it.
    const std::string launcher = dir_ / "bin/vo4launcher";
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_symlink(LAUNCHER, launcher);
    WriteFile(system + "/applications/vo4launcher.desktop", desktopFile(launcher));
    WriteFile(home + "/.local/share/applications/wine-protocol-vo4.desktop", desktopFile("wine start /ProgIDOpen vo4"));
    // GIO knows a claimant from its folder's database, which the package's
    // trigger and Wine's menu builder each write.
    for (const std::string& folder : {system + "/applications", home + "/.local/share/applications"}) {
        ASSERT_EQ(posixtest::Run({"/usr/bin/update-desktop-database", folder}, {}).exitStatus, 0);
    }
    const auto check = [&] {
        const Outcome outcome = Launch({"--json"}, session);
        return std::make_pair(outcome.exitStatus, nlohmann::json::parse(outcome.standardOutput).at("links"));
    };
    auto [status, links] = check();
    ASSERT_EQ(links.at("claimants").size(), 2u) << links.dump(2);
    EXPECT_EQ(links.at("claimants").at(0).at("id"), "wine-protocol-vo4.desktop");
    EXPECT_EQ(links.at("claimants").at(0).at("ours"), false);
    EXPECT_EQ(links.at("claimants").at(1).at("id"), "vo4launcher.desktop");
    EXPECT_EQ(links.at("claimants").at(1).at("programThere"), true);
    EXPECT_EQ(links.at("storedChoice"), "");
    EXPECT_EQ(links.at("portalWouldAsk"), true);
    // A choice the player is asked for each time is no route to us.
    EXPECT_EQ(links.at("reachUs"), false);
    EXPECT_EQ(status, 1);

    // --repair makes ours the default, as both tools then answer; with the
    // second claimant still there the portal asks each time (as the
    // package's desktop test shows with the real portal), so links do not
    // reach us from a Snap or Flatpak browser and the repair says what to do.
    const Outcome repaired = Launch({"--repair"}, session);
    EXPECT_EQ(repaired.exitStatus, 1) << repaired.standardOutput;
    EXPECT_NE(repaired.standardOutput.find("-> vo4launcher.desktop;\n"), std::string::npos) << repaired.standardOutput;
    EXPECT_NE(repaired.standardOutput.find("choose VO4 Launcher there three times"), std::string::npos)
        << repaired.standardOutput;
    std::tie(status, links) = check();
    EXPECT_EQ(status, 1) << links.dump(2);
    EXPECT_EQ(links.at("xdgMimeDefault"), "vo4launcher.desktop");
    EXPECT_EQ(links.at("gioDefault"), "vo4launcher.desktop");
    EXPECT_EQ(links.at("gioDefaultOurs"), true);
    EXPECT_EQ(links.at("portal"), "asks");
    EXPECT_EQ(links.at("portalWouldAsk"), true);
    EXPECT_EQ(links.at("reachUs"), false);
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/applications/wine-protocol-vo4.desktop"));
    // Without the second claimant the portal starts ours without asking.
    std::filesystem::remove(home + "/.local/share/applications/wine-protocol-vo4.desktop");
    ASSERT_EQ(posixtest::Run({"/usr/bin/update-desktop-database", home + "/.local/share/applications"}, {}).exitStatus,
              0);
    std::tie(status, links) = check();
    EXPECT_EQ(status, 0) << links.dump(2);
    EXPECT_EQ(links.at("reachUs"), true);
    EXPECT_EQ(links.at("portal"), "opens");
    EXPECT_EQ(links.at("portalWouldAsk"), false);
    const Outcome again = Launch({"--repair"}, session);
    EXPECT_EQ(again.exitStatus, 0) << again.standardOutput;

    // A stale copy of ours in the user's folder hides the installed one.
    WriteFile(home + "/.local/share/applications/vo4launcher.desktop", desktopFile(dir_ / "gone/vo4launcher"));
    std::tie(status, links) = check();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(links.at("reachUs"), false);
    const Outcome text = Launch({"--check"}, session);
    EXPECT_NE(text.standardOutput.find(home + "/.local/share/applications/vo4launcher.desktop starts " +
                                       dir_ / "gone/vo4launcher" + ", which is not there"),
              std::string::npos)
        << text.standardOutput;
    EXPECT_NE(text.standardOutput.find("hidden by an earlier file of the same name"), std::string::npos);
    EXPECT_FALSE(GameStarted());
}

}  // namespace
