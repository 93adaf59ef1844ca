// Where a run's settings come from, from the outside: the Wine prefixes
// that hold the game's key, after settings.ini, each version from the
// prefix that holds it, and why a prefix's settings cannot be used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "posix/EndToEndFixture.h"
#include "posix/ShownText.h"
#include "posix/TestSupport.h"

namespace {

using namespace endtoend;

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

}  // namespace
