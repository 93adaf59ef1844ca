// Games that a prefix manager installed: what every manager shares (the
// first prefix that has the game wins, Wine's own programs are never the
// game, settings.ini overrides every manager, a bad file never hides a good
// one); each manager's own cases are in managers/ (see PrefixManagerFixture.h).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "posix/PrefixManagerFixture.h"
#include "posix/ShownText.h"

namespace {

using namespace managertest;

// On the prefix route the stored command is the registry's: Wine's own
// wineconsole (a copy in a Lutris runner's build), or a program given a
// script of its own, is never the game, through the plain Wine of a prefix
// and a manager's runner alike. A simple link still starts through it.
TEST_F(PrefixManagers, WinesOwnProgramsAndScriptsInTheRegistryAreNeverTheGame) {
    const std::string prefix = home_ + "/.wine";
    const std::string runnerBuild = home_ + "/.local/share/lutris/runners/wine/wine-ge-8-26-x86_64";
    const std::string console = runnerBuild + "/lib/wine/i386-windows/wineconsole.exe";
    std::string marked = posixtest::WindowsProgramBytes();
    marked.replace(0x40, 16, "Wine builtin DLL");
    WriteFile(console, marked, 0755);
    Tool(runnerBuild + "/bin/wine");
    Tool(bin_ / "wine");
    std::string windowsConsole = "Z:" + console;
    for (char& c : windowsConsole) c = c == '/' ? '\\' : c;
    const auto escaped = [](std::string text) {  // as user.reg writes a value
        std::string out;
        for (const char c : text) out += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
        return out;
    };
    const std::string canary = dir_ / "PWNED";
    for (const std::string& stored :
         {windowsConsole + R"( C:\Games\VO4\run.bat)",
          std::string(R"("C:\Program Files\Velvet Orbit 4\vo4.exe" C:\Games\VO4\join.ahk)")}) {
        for (const bool lutris : {false, true}) {
            SCOPED_TRACE(stored + (lutris ? " (Lutris)" : " (~/.wine)"));
            MakePrefix(prefix, "win64", true, escaped(stored));
            std::filesystem::remove(prefix + "/dosdevices/z:");
            std::filesystem::create_directory_symlink("/", prefix + "/dosdevices/z:");
            WriteFile(prefix + "/drive_c/Games/VO4/run.bat", "@echo off\r\n");
            WriteFile(prefix + "/drive_c/Games/VO4/join.ahk", "Run vo4.exe\n");
            std::filesystem::remove_all(home_ + "/.local/share/lutris/games");
            if (lutris) {
                WriteFile(home_ + "/.local/share/lutris/games/vo4-1700000000.yml",
                          "game:\n  prefix: " + prefix + "\nwine:\n  version: wine-ge-8-26-x86_64\n");
            }
            for (const std::string& link : {"vo4://x%24(touch%20" + canary + ")%3B@h.example/1.24",
                                            std::string("vo4://x&echo.PWNED>>C:%5Cvo4out%5Ccanary.txt@h/1.24")}) {
                SCOPED_TRACE(link);
                EXPECT_EQ(Open({{"WINEPREFIX", lutris ? "" : prefix}}, link).standardError, posixtest::kRefused);
                EXPECT_TRUE(NothingStarted());
            }
            EXPECT_FALSE(std::filesystem::exists(canary));
            EXPECT_EQ(Open({{"WINEPREFIX", lutris ? "" : prefix}}, "vo4://abc@h.example:2302/1.24").standardError, "");
            const Args started = Started();
            ASSERT_GE(started.size(), 3u);
            EXPECT_EQ(started.front(), lutris ? runnerBuild + "/bin/wine" : "wine");
            EXPECT_EQ(Args(started.end() - 3, started.end()), (Args{"-connect", "h.example:2302", "-password=abc"}));
        }
    }
}

TEST_F(PrefixManagers, TheFirstThatHasTheGameWinsAndARunnerIsNeverReplaced) {
    // ~/.wine holds the key, but its game's file is gone: it gives way to
    // the Lutris prefix that has it.
    MakePrefix(home_ + "/.wine", "win64", false);
    const std::string prefix = home_ + "/Games/vo4";
    MakePrefix(prefix);
    const std::string runner = home_ + "/.local/share/lutris/runners/wine/lutris-8/bin/wine";
    Tool(runner);
    Tool(bin_ / "wine");
    const std::string yml = dir_ / "config/lutris/games/vo4-1.yml";
    WriteFile(yml, "game:\n  prefix: " + prefix + "\nwine:\n  version: lutris-8\n");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({runner, kGame}));
    // With the game in ~/.wine, ~/.wine comes first.
    MakePrefix(home_ + "/.wine");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({"wine", kGame}));
    // $WINEPREFIX naming the Lutris prefix starts it as Lutris does.
    EXPECT_EQ(Open({{"WINEPREFIX", prefix}}).standardError, "");
    EXPECT_EQ(Started(), With({runner, kGame}));
    // The check says so, naming the prefix and its manager, and starts
    // nothing.
    const Outcome check = Open({{"WINEPREFIX", prefix}, {"XDG_DATA_DIRS", dir_ / "no-system"}}, "--json");
    EXPECT_EQ(check.exitStatus, 1);  // no desktop file here opens vo4:// links
    const nlohmann::json v124 = nlohmann::json::parse(check.standardOutput).at("versions").at(1);
    EXPECT_EQ(v124.at("source"), "the Wine prefix " + prefix + " (Lutris, " + yml + ")");
    EXPECT_EQ(v124.at("route"), "prefix");
    EXPECT_EQ(v124.at("manager"), "Lutris");
    EXPECT_EQ(v124.at("reason"), "");
    EXPECT_EQ(v124.at("program"), runner);
    EXPECT_EQ(v124.at("arguments").get<Args>(),
              With({runner, kGame}, {"-connect", "<host>:<port>", "-password=<password>"}));
    EXPECT_EQ(v124.at("environment").at("WINEPREFIX"), prefix);
    EXPECT_EQ(v124.at("passwords"), "any");
    EXPECT_TRUE(NothingStarted());
    // Its runner gone: named with the prefix; the Wine on PATH is not used.
    unlink(runner.c_str());
    EXPECT_EQ(Open({{"WINEPREFIX", prefix}}).standardError, posixtest::FailureHead(5) + "Wine prefix " + prefix +
                                                                ": its runner " + runner + " is gone (Lutris, " + yml +
                                                                ")" + kRunnerGoneRemedy + "\n");
    EXPECT_TRUE(NothingStarted());
    // The check says the same.
    const nlohmann::json gone =
        nlohmann::json::parse(
            Open({{"WINEPREFIX", prefix}, {"XDG_DATA_DIRS", dir_ / "no-system"}}, "--json").standardOutput)
            .at("versions")
            .at(1);
    EXPECT_EQ(gone.at("wouldStart"), false);
    EXPECT_EQ(gone.at("error"), 5);
    EXPECT_EQ(gone.at("reason"), "run-time-error");
    EXPECT_EQ(gone.at("errorCode"), "runner-missing");
    EXPECT_EQ(gone.at("problem"), "Wine prefix " + prefix + ": its runner " + runner + " is gone (Lutris, " + yml +
                                      ")" + kRunnerGoneRemedy);
    EXPECT_TRUE(NothingStarted());
    // Nowhere at all: no version.
    std::filesystem::remove_all(home_);
    std::filesystem::remove_all(dir_ / "config");
    EXPECT_EQ(Open().standardError, posixtest::Shown(posixtest::messages::NoSuchVersion(L"1.24")));
}

TEST_F(PrefixManagers, SettingsLinesOverrideEveryManager) {
    const std::string prefix = home_ + "/Games/vo4";
    MakePrefix(prefix);
    WriteFile(dir_ / "config/lutris/games/vo4-1.yml", "game:\n  prefix: " + prefix + "\nwine:\n  version: gone-8\n");
    const std::string mine = dir_ / "my wine/bin/wine";
    Tool(mine);
    // The explicit pair: that prefix, that Wine, and the extra variables.
    WriteFile(dir_ / "config/VO4Launcher/settings.ini",
              "[Wine]\nprefix=" + prefix + "\nwine=\"" + mine + "\"\nenv=DXVK_HUD=1 \"MY VAR=a b\" WINEDEBUG=-all\n");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({mine, kGame}));
    EXPECT_EQ(Variable("WINEPREFIX"), prefix);
    EXPECT_EQ(Variable("MY VAR"), "a b");
    EXPECT_EQ(Variable("DXVK_HUD"), "1");
    EXPECT_EQ(Variable("WINEDEBUG"), "-all");
    EXPECT_EQ(Variable("WINEDLLOVERRIDES"), "(unset)");
}

// Files a reader may not keep (too large once read, too deep) beside a good
// game: the game starts, quickly, and the check names each file passed over.
TEST_F(PrefixManagers, AFileThatWouldEatTheMachineNeverHidesTheGameBesideIt) {
    const std::string prefix = home_ + "/Games/velvet-orbit-4";
    MakePrefix(prefix);
    const std::string runner = home_ + "/.local/share/lutris/runners/wine/wine-ge-8-26-x86_64/bin/wine";
    Tool(runner);
    posixtest::WriteAsManager(
        "lutris", dir_ / "config/lutris/games/velvet-orbit-4-1700000000.yml",
        R"({"game": {"prefix": ")" + prefix + R"("}, "wine": {"version": "wine-ge-8-26-x86_64"}})");
    const std::map<std::string, std::string> placeOf = {
        {"json", dir_ / "config/heroic/GamesConfig/vo4hostile.json"},
        {"vdf", home_ + "/.local/share/Steam/steamapps/libraryfolders.vdf"},
        {"yaml", dir_ / "config/lutris/games/a-hostile-1700000000.yml"}};
    for (const posixtest::HostileFile& file : posixtest::HostileManagerFiles()) {
        SCOPED_TRACE(std::string(file.format) + ": " + file.name);
        const std::string place = placeOf.at(file.format);
        WriteFile(place, file.text);
        EXPECT_EQ(Open().standardError, "");
        EXPECT_EQ(Started(), With({runner, kGame}));
        EXPECT_EQ(Variable("WINEPREFIX"), prefix);
        const nlohmann::json skipped =
            nlohmann::json::parse(Open({{"XDG_DATA_DIRS", dir_ / "no-system"}}, "--json").standardOutput)
                .at("skippedManagerFiles");
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped.at(0).at("file"), place);
        EXPECT_EQ(skipped.at(0).at("why"), std::string(file.name) == "60,000 nested brackets"
                                               ? "nested deeper than 256 levels"
                                               : "holds more than four times its size once read (aliases, "
                                                 "repeated keys)");
        EXPECT_TRUE(NothingStarted());
        std::filesystem::remove(place);
    }
}

}  // namespace
