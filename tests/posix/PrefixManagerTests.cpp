// Games that a prefix manager installed: each manager's files laid out as it
// writes them, its runners and tools as recording stand-ins (the stand-in
// game under each name), the launcher from the outside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "posix/ShownText.h"
#include "posix/TestSupport.h"

namespace {

using posixtest::Outcome;
using posixtest::TempDir;
using posixtest::WriteFile;
using Args = std::vector<std::string>;

const std::string kGame = R"(C:\Program Files\Velvet Orbit 4\vo4.exe)";
const std::string kLink = "vo4://se%20cret@h:1/1.24";
const Args kConnect = {"-connect", "h:1", "-password=se cret"};
// What the launcher tells a player to do about a runner that is gone.
const std::string kRunnerGoneRemedy =
    ": install it again in that manager or choose another one there for the game, or name a Wine with wine= under "
    "[Wine] in settings.ini";

class PrefixManagers : public testing::Test {
protected:
    TempDir dir_;
    const std::string home_ = dir_ / "home";
    const std::string record_ = dir_ / "record";
    // PATH: the tools a test puts there, and nothing else of ours; a
    // Wine build's bin/, so that a stand-in `wine` there is Wine's own, as
    // Wine is known by where it lies.
    struct Tools {
        std::string bin;
        const std::string& path() const { return bin; }
        std::string operator/(const std::string& name) const { return bin + "/" + name; }
    } bin_{posixtest::WineBuildBin(dir_ / "tools")};

    // A prefix as Wine leaves it, the game's file in it and the launcher's
    // key in its user.reg (`stored` for 1.24, empty: no key at all).
    void MakePrefix(const std::string& prefix, const std::string& arch = "win64", bool withGame = true,
                    const std::string& stored = R"(C:\\Program Files\\Velvet Orbit 4\\vo4.exe)") {
        std::filesystem::create_directories(prefix + "/dosdevices");
        std::filesystem::create_directories(prefix + "/drive_c/Program Files/Velvet Orbit 4");
        std::filesystem::create_directories(prefix + "/drive_c/windows/system32");
        std::filesystem::remove(prefix + "/dosdevices/c:");
        std::filesystem::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
        if (withGame)
            WriteFile(prefix + "/drive_c/Program Files/Velvet Orbit 4/vo4.exe", posixtest::WindowsProgramBytes());
        std::string reg =
            "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
            "\n#arch=" +
            arch + "\n\n";
        if (!stored.empty()) {
            reg +=
                "[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings] 1797615664\n"
                "\"1.23\"=\"not-available\"\n\"1.24\"=\"" +
                stored + "\"\n";
        }
        WriteFile(prefix + "/user.reg", reg);
    }
    // A recording stand-in for a runner or a tool.
    // A Wine runner (a bin/wine) goes into a build laid out as Wine's are,
    // lib/wine beside bin/.
    // A Proton's script goes beside the Wine build it carries (files/).
    void Tool(const std::string& path) {
        const std::size_t bin = path.rfind("/bin/wine");
        if (bin != std::string::npos && path.find('/', bin + 1) == bin + 4)
            posixtest::WineBuildBin(path.substr(0, bin));
        if (path.size() > 7 && path.compare(path.size() - 7, 7, "/proton") == 0) {
            const std::string build = path.substr(0, path.size() - 7) + "/files";
            WriteFile(posixtest::WineBuildBin(build) + "/wine", posixtest::ReadFile(GAME_STANDIN), 0755);
        }
        WriteFile(path, posixtest::ReadFile(GAME_STANDIN), 0755);
    }
    Outcome Open(std::map<std::string, std::string> environment = {}, const std::string& link = kLink) {
        environment.insert({{"XDG_CONFIG_HOME", dir_ / "config"},
                            {"HOME", home_},
                            {"XDG_DATA_HOME", ""},
                            {"WINEPREFIX", ""},
                            {"PATH", bin_.path()},
                            {"VO4_STANDIN_RECORD", record_},
                            {"DISPLAY", ""},
                            {"WAYLAND_DISPLAY", ""}});
        unlink(record_.c_str());
        return posixtest::Run({LAUNCHER, link}, environment);
    }
    Args Started() const { return posixtest::WaitForRecord(record_); }
    // Once every process the launcher started has ended, none was the game.
    bool NothingStarted() const { return posixtest::WaitForEveryProcessStarted() && !std::filesystem::exists(record_); }
    // The game's variable, or "(unset)".
    std::string Variable(const std::string& name) const {
        std::istringstream lines(posixtest::ReadFile(record_ + ".environ"));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
        }
        return "(unset)";
    }
    static Args With(Args head, const Args& tail = kConnect) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }
};

TEST_F(PrefixManagers, LutrisInEitherOfItsFoldersWithItsRunnerAndSettings) {
    const std::string prefix = home_ + "/Games/velvet-orbit-4";
    MakePrefix(prefix);
    const std::string runner = home_ + "/.local/share/lutris/runners/wine/wine-ge-8-26-x86_64/bin/wine";
    Tool(runner);
    const std::string yml = "game:\n  exe: " + prefix +
                            "/drive_c/Program Files/Velvet Orbit 4/vo4.exe\n  prefix: " + prefix +
                            "\n  arch: win64\nwine:\n  version: wine-ge-8-26-x86_64\n  fsync: false\n"
                            "  overrides:\n    d3d11: n,b\n    dxgi: n\nsystem:\n  env:\n    DXVK_HUD: fps\n";
    for (const std::string& folder : {dir_ / "config/lutris", home_ + "/.local/share/lutris"}) {
        SCOPED_TRACE(folder);
        std::filesystem::remove_all(dir_ / "config/lutris");
        std::filesystem::remove_all(home_ + "/.local/share/lutris/games");
        WriteFile(folder + "/games/velvet-orbit-4-1700000000.yml", yml);
        EXPECT_EQ(Open().standardError, "");
        EXPECT_EQ(Started(), With({runner, kGame}));
        EXPECT_EQ(Variable("WINEPREFIX"), prefix);
        EXPECT_EQ(Variable("WINEARCH"), "win64");
        EXPECT_EQ(Variable("WINEESYNC"), "1");
        EXPECT_EQ(Variable("WINEFSYNC"), "(unset)");
        EXPECT_EQ(Variable("WINEDLLOVERRIDES"), "d3d11=n,b;dxgi=n;winemenubuilder.exe=d");
        EXPECT_EQ(Variable("DXVK_HUD"), "fps");
    }
    // The runner named in runners/wine.yml when the game's own file has none;
    // "system" is the Wine on PATH.
    WriteFile(home_ + "/.local/share/lutris/games/velvet-orbit-4-1700000000.yml", "game:\n  prefix: " + prefix + "\n");
    WriteFile(home_ + "/.local/share/lutris/runners/wine.yml", "wine:\n  version: system\n");
    Tool(bin_ / "wine");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({"wine", kGame}));
}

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

// bottles-cli may read the words again: up to Bottles 64.1 it joins them
// with blanks and runs the result through a shell (bottles/frontend/cli/cli.py
// run_program, bottles/backend/wine/winecommand.py: subprocess.Popen with
// shell=True); 65.0 quotes each (shlex.quote, bottles/frontend/cli/utils.py).
// The stand-ins do exactly that, then run the recording runner.
TEST_F(PrefixManagers, BottlesNativeAndFlatpakThroughBottlesCli) {
    const std::string bottles = home_ + "/.local/share/bottles";
    MakePrefix(bottles + "/bottles/VO4");
    WriteFile(bottles + "/bottles/VO4/bottle.yml",
              "Arch: win64\nCustom_Path: false\nDLL_Overrides: {}\nEnvironment_Variables: {}\nName: Velvet Orbit\n"
              "Path: VO4\nRunner: soda-7.0-9\n");
    Tool(bottles + "/runners/soda-7.0-9/bin/wine");
    const std::string simple = "vo4://Se.cr-et_4+2@h:1/1.24";
    const Args simpleTail = {"-connect", "h:1", "-password=Se.cr-et_4+2"};
    const std::string canary = dir_ / "PWNED";
    for (const char* joined : {"' '.join(words)", "' '.join(shlex.quote(w) for w in words)"}) {
        SCOPED_TRACE(joined);
        WriteFile(
            bin_ / "bottles-cli",
            std::string("#!/usr/bin/python3\nimport os, shlex, subprocess, sys\n"
                        "a = sys.argv[1:]\nexe = a[a.index('-e') + 1]\nwords = a[a.index('--') + 1:]\n"
                        "subprocess.Popen(shlex.quote(os.environ['VO4_RUNNER']) + ' ' + shlex.quote(exe) + ' ' + ") +
                joined + ", shell=True).wait()\n",
            0755);
        EXPECT_EQ(Open({{"VO4_RUNNER", GAME_STANDIN}}, simple).standardError, "");
        const Args started = Started();
        ASSERT_GE(started.size(), 3u);
        EXPECT_EQ(Args(started.end() - 4, started.end()), With({kGame}, simpleTail));
        // Anything else is refused before bottles-cli sees it.
        for (const std::string& link :
             {kLink, "vo4://a;touch%20" + canary + "@h:1/1.24", "vo4://x$(touch${IFS}" + canary + ")@h:1/1.24",
              "vo4://y%60touch%20" + canary + "%60@h:1/1.24", "vo4://p@h:1%26touch%20" + canary + "/1.24"}) {
            SCOPED_TRACE(link);
            EXPECT_EQ(Open({{"VO4_RUNNER", GAME_STANDIN}}, link).standardError, posixtest::kRefused);
            EXPECT_TRUE(posixtest::WaitForEveryProcessStarted());
            EXPECT_FALSE(std::filesystem::exists(record_));
            EXPECT_FALSE(std::filesystem::exists(canary));
        }
    }
    Tool(bin_ / "bottles-cli");
    EXPECT_EQ(Open({}, simple).standardError, "");
    EXPECT_EQ(Started(), With({"bottles-cli", "run", "-b", "Velvet Orbit", "-e", kGame, "--"}, simpleTail));

    // A Flatpak bottle kept elsewhere: a placeholder says where.
    std::filesystem::remove_all(bottles);
    const std::string elsewhere = dir_ / "disk/VO4 bottle";
    MakePrefix(elsewhere);
    WriteFile(elsewhere + "/bottle.yml",
              "Custom_Path: true\nName: VO4\nPath: " + elsewhere + "\nRunner: sys-wine-9.0\n");
    WriteFile(home_ + "/.var/app/com.usebottles.bottles/data/bottles/bottles/VO4/placeholder.yml",
              "Path: " + elsewhere + "\n");
    Tool(bin_ / "flatpak");
    EXPECT_EQ(Open({}, simple).standardError, "");
    EXPECT_EQ(Started(), With({"flatpak", "run", "--command=bottles-cli", "com.usebottles.bottles", "run", "-b", "VO4",
                               "-e", kGame, "--"},
                              simpleTail));
    // Without its tool: named, with the prefix; never plain Wine instead.
    Tool(bin_ / "wine");
    unlink((bin_ / "flatpak").c_str());
    EXPECT_EQ(Open().standardError, posixtest::FailureHead(5) +
                                        "flatpak: command not found, needed for the Wine prefix " + elsewhere +
                                        " (Bottles (Flatpak), " + elsewhere + "/bottle.yml)\n");
    EXPECT_TRUE(NothingStarted());
}

TEST_F(PrefixManagers, HeroicWineAndProtonNativeAndFlatpak) {
    const std::string prefix = home_ + "/Games/Heroic/Prefixes/default/Velvet Orbit 4";
    MakePrefix(prefix);
    const std::string wine = home_ + "/.config/heroic/tools/wine/Wine-GE-Proton8-26/bin/wine";
    Tool(wine);
    WriteFile(dir_ / "config/heroic/GamesConfig/vo4app.json",
              "{\n  \"vo4app\": {\n    \"winePrefix\": \"" + prefix + "\",\n    \"wineVersion\": {\n      \"bin\": \"" +
                  wine +
                  "\",\n      \"name\": \"Wine-GE-Proton8-26\",\n      \"type\": \"wine\"\n    },\n"
                  "    \"enableEsync\": true,\n    \"enableFsync\": false,\n"
                  "    \"environmentOptions\": [{\"key\": \"DXVK_HUD\", \"value\": \"fps\"}]\n  }\n}\n");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({wine, kGame}));
    EXPECT_EQ(Variable("WINEPREFIX"), prefix);
    EXPECT_EQ(Variable("WINEESYNC"), "1");
    EXPECT_EQ(Variable("WINEFSYNC"), "(unset)");
    EXPECT_EQ(Variable("DXVK_HUD"), "fps");
    // A game that kept the default: a title's prefix under the default
    // folder, with the default Wine.
    WriteFile(dir_ / "config/heroic/GamesConfig/vo4app.json", "{\"vo4app\": {}}");
    WriteFile(dir_ / "config/heroic/config.json",
              "{\"defaultSettings\": {\"wineVersion\": {\"bin\": \"" + wine + "\", \"type\": \"wine\"}}}");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({wine, kGame}));
    EXPECT_EQ(Variable("WINEPREFIX"), prefix);

    // Flatpak Heroic, Proton from its defaults: the registry one folder
    // down; Proton's own script, or umu-run when there is one.
    std::filesystem::remove_all(dir_ / "config/heroic");
    const std::string flatpak = home_ + "/.var/app/com.heroicgameslauncher.hgl/config/heroic";
    const std::string compat = home_ + "/Games/Heroic/Prefixes/default/VO4 Proton";
    MakePrefix(compat + "/pfx");
    const std::string proton = home_ + "/.steam/steam/steamapps/common/Proton 9.0";
    Tool(proton + "/proton");
    WriteFile(flatpak + "/config.json", "{\"defaultSettings\": {\"wineVersion\": {\"bin\": \"" + proton +
                                            "/proton\", \"name\": \"Proton 9.0\", \"type\": \"proton\"}}}");
    WriteFile(flatpak + "/GamesConfig/vo4p.json", "{\"vo4p\": {\"winePrefix\": \"" + compat + "\"}}");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({proton + "/proton", "run", kGame}));
    EXPECT_EQ(Variable("STEAM_COMPAT_DATA_PATH"), compat);
    Tool(bin_ / "umu-run");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({"umu-run", kGame}));
    EXPECT_EQ(Variable("WINEPREFIX"), compat);
    EXPECT_EQ(Variable("PROTONPATH"), proton);
    // Heroic's own id for a game umu's database does not know.
    EXPECT_EQ(Variable("GAMEID"), "umu-0");
}

TEST_F(PrefixManagers, SteamsProtonInAnyOfItsLibraries) {
    const std::string steam = home_ + "/.local/share/Steam";
    const std::string library = dir_ / "games disk/SteamLibrary";
    WriteFile(steam + "/steamapps/libraryfolders.vdf",
              "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam +
                  "\"\n\t\t\"label\"\t\t\"\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + library +
                  "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n\t\t}\n\t}\n}\n");
    // Another game's prefix in the first library, ours in the second.
    MakePrefix(steam + "/steamapps/compatdata/1001/pfx", "win64", true, "");
    const std::string data = library + "/steamapps/compatdata/3141592653";
    MakePrefix(data + "/pfx");
    const std::string proton = steam + "/steamapps/common/Proton - Experimental";
    Tool(proton + "/proton");
    WriteFile(data + "/config_info", "9.0-205\n" + proton + "/files/share/fonts/\n" + proton + "/files/lib/\n");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({proton + "/proton", "run", kGame}));
    EXPECT_EQ(Variable("STEAM_COMPAT_DATA_PATH"), data);
    EXPECT_EQ(Variable("STEAM_COMPAT_CLIENT_INSTALL_PATH"), steam);
    Tool(bin_ / "umu-run");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({"umu-run", kGame}));
    EXPECT_EQ(Variable("GAMEID"), "umu-3141592653");
    // Its Proton gone: named, and umu-run is not left to fetch another.
    std::filesystem::remove_all(proton);
    EXPECT_EQ(Open().standardError, posixtest::FailureHead(5) + "Wine prefix " + data + "/pfx: its Proton " + proton +
                                        " is gone (Steam, " + data + ")" + kRunnerGoneRemedy + "\n");
    EXPECT_TRUE(NothingStarted());
}

// Lutris' files as it writes them (yaml.safe_dump): a prefix past 80
// columns is folded, a non-ASCII one escaped; its versions as
// lutris/util/wine/proton.py and wine.py tell them apart.
TEST_F(PrefixManagers, LutrisVersionsAsLutrisTellsThemApart) {
    const std::string prefix =
        home_ + "/Games/Velvet Örbit 4, installed by Lutris into a folder with a long name/prefix";
    MakePrefix(prefix);
    const std::string file = dir_ / "config/lutris/games/velvet-orbit-4-1700000000.yml";
    const std::string data = home_ + "/.local/share/lutris";
    const auto game = [&](const std::string& wine) {
        posixtest::WriteAsManager("lutris", file,
                                  R"({"game": {"exe": ")" + prefix +
                                      R"(/drive_c/Program Files/Velvet Orbit 4/vo4.exe", "prefix": ")" + prefix +
                                      R"("}, "wine": {)" + wine + "}}");
    };
    // A Wine-GE build has "Proton" in its name and no proton script: Wine.
    const std::string wineGe = data + "/runners/wine/lutris-GE-Proton8-26-x86_64";
    Tool(wineGe + "/bin/wine");
    game(R"("version": "lutris-GE-Proton8-26-x86_64")");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({wineGe + "/bin/wine", kGame}));
    EXPECT_EQ(Variable("WINEPREFIX"), prefix);

    // A Proton wherever Lutris looks: its runners, Steam's
    // compatibilitytools.d, a library's steamapps/common; through umu-run.
    Tool(bin_ / "umu-run");
    const std::string steam = home_ + "/.local/share/Steam";
    for (const std::string& proton :
         {data + "/runners/wine/GE-Proton9-20", steam + "/compatibilitytools.d/GE-Proton9-20",
          steam + "/steamapps/common/GE-Proton9-20"}) {
        SCOPED_TRACE(proton);
        std::filesystem::remove_all(data + "/runners/wine/GE-Proton9-20");
        std::filesystem::remove_all(steam);
        Tool(proton + "/proton");
        game(R"("version": "GE-Proton9-20")");
        EXPECT_EQ(Open().standardError, "");
        EXPECT_EQ(Started(), With({"umu-run", kGame}));
        EXPECT_EQ(Variable("PROTONPATH"), proton);
        EXPECT_EQ(Variable("WINEPREFIX"), prefix);
        EXPECT_EQ(Variable("GAMEID"), "umu-default");
        EXPECT_EQ(Variable("WINEARCH"), "win64");
    }
    // No version anywhere: Lutris' default, GE-Proton that umu-run keeps.
    game(R"("esync": false)");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({"umu-run", kGame}));
    EXPECT_EQ(Variable("PROTONPATH"), "GE-Proton");
    EXPECT_EQ(Variable("WINEESYNC"), "(unset)");
    unlink((bin_ / "umu-run").c_str());
    EXPECT_EQ(Open().standardError, posixtest::FailureHead(5) +
                                        "umu-run: command not found, needed for the Wine prefix " + prefix +
                                        " (Lutris, " + file + ")\n");
    EXPECT_TRUE(NothingStarted());

    // "custom": the Wine its custom_wine_path names.
    const std::string custom = dir_ / "my builds/wine-9/bin/wine";
    Tool(custom);
    game(R"("version": "custom", "custom_wine_path": ")" + custom + R"(")");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({custom, kGame}));

    // libyaml is loaded only to read a manager's YAML: broken, it is named,
    // as any error while the settings are read.
    WriteFile(dir_ / "broken lib/libyaml-0.so.2", "not a library");
    EXPECT_EQ(Open({{"LD_LIBRARY_PATH", dir_ / "broken lib"}}).standardError,
              "VO4Launcher: Run-time error '5':\n\nlibyaml-0.so.2: cannot be loaded, needed to read the prefix "
              "managers' YAML files (install libyaml)\n");
    EXPECT_TRUE(NothingStarted());

    // A game without "prefix:": the prefix is the nearest folder above its
    // program with drive_c and user.reg.
    posixtest::WriteAsManager("lutris", file,
                              R"({"game": {"exe": ")" + prefix +
                                  R"(/drive_c/Program Files/Velvet Orbit 4/vo4.exe"}, "wine": {"version": "custom",
                                  "custom_wine_path": ")" +
                                  custom + R"("}})");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({custom, kGame}));
    EXPECT_EQ(Variable("WINEPREFIX"), prefix);
}

TEST_F(PrefixManagers, BottlesProtonRunnersMovedBottlesAndNamesAsWritten) {
    const std::string root = home_ + "/.local/share/bottles";
    const std::string moved = dir_ / "games disk/Bottles";
    // data.yml moves the bottles; the one in the default folder is not ours.
    posixtest::WriteAsManager("bottles", root + "/data.yml", R"({"custom_bottles_path": ")" + moved + R"("})");
    MakePrefix(root + "/bottles/Other", "win64", true, "");
    const std::string bottle = moved + "/Velvet Orbit";
    MakePrefix(bottle);
    posixtest::WriteAsManager("bottles", bottle + "/bottle.yml",
                              R"({"Arch": "win64", "Custom_Path": false, "DLL_Overrides": {}, "Environment_Variables":
                                 {}, "Name": "Velvet Örbit", "Path": "Velvet Orbit", "Runner": "GE-Proton9-20"})");
    const std::string runner = root + "/runners/GE-Proton9-20";
    WriteFile(runner + "/toolmanifest.vdf", "\"manifest\"\n{\n\t\"commandline\" \"/proton %verb%\"\n}\n");
    Tool(bin_ / "bottles-cli");
    const std::string simple = "vo4://Se.cr-et_4+2@h:1/1.24";
    const Args simpleTail = {"-connect", "h:1", "-password=Se.cr-et_4+2"};
    // A Proton runner runs files/bin/wine: named when it is not there.
    EXPECT_EQ(Open({}, simple).standardError, posixtest::FailureHead(5) + "Wine prefix " + bottle + ": its runner " +
                                                  runner + "/files/bin/wine is gone (Bottles, " + bottle +
                                                  "/bottle.yml)" + kRunnerGoneRemedy + "\n");
    Tool(runner + "/files/bin/wine");
    EXPECT_EQ(Open({}, simple).standardError, "");
    EXPECT_EQ(Started(), With({"bottles-cli", "run", "-b", "Velvet Örbit", "-e", kGame, "--"}, simpleTail));
}

TEST_F(PrefixManagers, HeroicAsItWritesItsSettingsTodayAndBefore) {
    const std::string wine = home_ + "/.config/heroic/tools/wine/Wine-GE-Proton8-26/bin/wine";
    Tool(wine);
    WriteFile(dir_ / "config/heroic/config.json",
              "{\"defaultSettings\": {\"wineVersion\": {\"bin\": \"" + wine + "\", \"type\": \"wine\"}}}");
    // Since 2026-04 a game's prefix is Prefixes/<Title>; before, under
    // Prefixes/default. Its variables under the key as Heroic spells it.
    for (const std::string& prefix :
         {home_ + "/Games/Heroic/Prefixes/Velvet Orbit 4", home_ + "/Games/Heroic/Prefixes/default/Velvet Orbit 4",
          home_ + "/Games/Heroic/Prefixes/shared"}) {
        SCOPED_TRACE(prefix);
        std::filesystem::remove_all(home_ + "/Games");
        MakePrefix(prefix);
        posixtest::WriteAsManager("heroic", dir_ / "config/heroic/GamesConfig/vo4app.json",
                                  R"({"vo4app": {"winePrefix": ")" + prefix + R"(", "enviromentOptions":
                                     [{"key": "DXVK_HUD", "value": "fps"}, {"key": "MY VAR", "value": "a b"}],
                                     "enableFsync": true}})");
        EXPECT_EQ(Open().standardError, "");
        EXPECT_EQ(Started(), With({wine, kGame}));
        EXPECT_EQ(Variable("WINEPREFIX"), prefix);
        EXPECT_EQ(Variable("DXVK_HUD"), "fps");
        EXPECT_EQ(Variable("MY VAR"), "a b");
        EXPECT_EQ(Variable("WINEFSYNC"), "1");
        // Without a file of its own: found among the default folder's
        // prefixes, started with the default Wine.
        std::filesystem::remove_all(dir_ / "config/heroic/GamesConfig");
        EXPECT_EQ(Open().standardError, "");
        EXPECT_EQ(Started(), With({wine, kGame}));
        EXPECT_EQ(Variable("WINEPREFIX"), prefix);
        EXPECT_EQ(Variable("DXVK_HUD"), "(unset)");
    }
}

// Steam's roots and files as Steam writes them; the Proton it will start a
// game with is the one config.vdf maps it to, not the one that ran last.
TEST_F(PrefixManagers, SteamInEveryRootWithTheProtonItWillUse) {
    Tool(bin_ / "umu-run");
    for (const std::string& root : {home_ + "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
                                    home_ + "/snap/steam/common/.local/share/Steam", home_ + "/.local/share/Steam"}) {
        SCOPED_TRACE(root);
        std::filesystem::remove_all(home_);
        std::filesystem::remove_all(dir_ / "games disk");
        // The old library list names the library that holds the game.
        const std::string library = dir_ / "games disk/SteamLibrary";
        WriteFile(
            root + "/steamapps/libraryfolders.vdf",
            "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n\t\"1\"\t\t\"" + library + "\"\n}\n");
        const std::string data = library + "/steamapps/compatdata/3141592653";
        MakePrefix(data + "/pfx");
        // The Proton that ran it last was removed by an upgrade.
        const std::string gone = root + "/compatibilitytools.d/GE-Proton9-19";
        WriteFile(data + "/config_info", "9.19\n" + gone + "/files/share/fonts/\n");
        const std::string proton = root + "/compatibilitytools.d/GE-Proton9-20 folder";
        Tool(proton + "/proton");
        WriteFile(proton + "/compatibilitytool.vdf",
                  "\"compatibilitytools\"\n{\n  \"compat_tools\"\n  {\n    \"GE-Proton9-20\"\n    {\n"
                  "      \"install_path\" \".\"\n      \"display_name\" \"GE-Proton9-20\"\n"
                  "      \"from_oslist\"  \"windows\"\n      \"to_oslist\"    \"linux\"\n    }\n  }\n}\n");
        WriteFile(root + "/config/config.vdf",
                  "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n"
                  "\t\t\t\t\"CompatToolMapping\"\n\t\t\t\t{\n\t\t\t\t\t\"3141592653\"\n\t\t\t\t\t{\n"
                  "\t\t\t\t\t\t\"name\"\t\t\"GE-Proton9-20\"\n\t\t\t\t\t\t\"config\"\t\t\"\"\n"
                  "\t\t\t\t\t\t\"priority\"\t\t\"250\"\n\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
        EXPECT_EQ(Open().standardError, "");
        EXPECT_EQ(Started(), With({"umu-run", kGame}));
        EXPECT_EQ(Variable("PROTONPATH"), proton);
        EXPECT_EQ(Variable("WINEPREFIX"), data);
        EXPECT_EQ(Variable("GAMEID"), "umu-3141592653");
    }
    // Mapped to one of Valve's by Steam's name for it, for every game ("0").
    const std::string root = home_ + "/.local/share/Steam";
    const std::string valve = root + "/steamapps/common/Proton 9.0";
    Tool(valve + "/proton");
    WriteFile(root + "/config/config.vdf",
              "\"InstallConfigStore\" { \"Software\" { \"valve\" { \"Steam\" { \"CompatToolMapping\" {"
              " \"0\" { \"name\" \"proton_9\" } } } } } }");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({"umu-run", kGame}));
    EXPECT_EQ(Variable("PROTONPATH"), valve);
}

TEST_F(PrefixManagers, PlayOnLinuxWithItsWineVersion) {
    const std::string prefix = home_ + "/.PlayOnLinux/wineprefix/VelvetOrbit4";
    MakePrefix(prefix);
    WriteFile(prefix + "/playonlinux.cfg", "ARCH=amd64\nVERSION=8.0\n");
    const std::string wine = home_ + "/.PlayOnLinux/wine/linux-amd64/8.0/bin/wine";
    Tool(wine);
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({wine, kGame}));
    EXPECT_EQ(Variable("WINEPREFIX"), prefix);
    // A prefix of another architecture than its file says: named.
    WriteFile(prefix + "/playonlinux.cfg", "ARCH=x86\nVERSION=8.0\n");
    EXPECT_EQ(Open().standardError, posixtest::FailureHead(5) + "Wine prefix " + prefix +
                                        " is win64, but PlayOnLinux, " + prefix + "/playonlinux.cfg says win32\n");
    EXPECT_TRUE(NothingStarted());
    // The check tells it from a runner that is gone.
    EXPECT_EQ(nlohmann::json::parse(Open({{"XDG_DATA_DIRS", dir_ / "no-system"}}, "--json").standardOutput)
                  .at("versions")
                  .at(1)
                  .at("errorCode"),
              "arch-mismatch");
    EXPECT_TRUE(NothingStarted());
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

}  // namespace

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

// Lutris from Flathub keeps its games and runners under ~/.var/app; umu is
// looked for where Lutris looks (lutris.conf's umu_path, PATH, its own
// runtime: the system's folders cannot be laid out here), and WINEARCH is
// the prefix's own when the game names none.
TEST_F(PrefixManagers, LutrisUmuArchAndFlathub) {
    const std::string native = home_ + "/.local/share/lutris";
    const std::string flathub = home_ + "/.var/app/net.lutris.Lutris";
    const std::string prefix = home_ + "/Games/vo4";
    const auto game = [&](const std::string& lutris, const std::string& wine) {
        std::filesystem::remove_all(dir_ / "config/lutris");
        std::filesystem::remove_all(flathub + "/config/lutris/games");
        const std::string file = lutris + "/games/vo4-1700000000.yml";
        posixtest::WriteAsManager("lutris", file,
                                  R"({"game": {"prefix": ")" + prefix + R"("}, "wine": {)" + wine + "}}");
        return file;
    };
    struct Case {
        const char* what;
        const char* arch;      // the prefix's
        const char* gameArch;  // the game's file's, "": none
        const char* version;   // "": Lutris' default
    };
    const Case cases[] = {
        {"32-bit prefix, Proton", "win32", "", ""},
        {"64-bit prefix, Proton", "win64", "", ""},
        {"32-bit prefix, a runner", "win32", "", "wine-ge-8-26-x86_64"},
        {"the game's arch", "win32", "win32", ""},
    };
    Tool(native + "/runners/wine/wine-ge-8-26-x86_64/bin/wine");
    Tool(native + "/runtime/umu/umu-run");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePrefix(prefix, c.arch);
        std::string wine = std::string(R"("esync": true)");
        if (c.version[0] != '\0') wine += std::string(R"(, "version": ")") + c.version + "\"";
        const std::string file = game(dir_ / "config/lutris", wine);
        if (c.gameArch[0] != '\0') {
            posixtest::WriteAsManager("lutris", file,
                                      R"({"game": {"prefix": ")" + prefix + R"(", "arch": ")" + c.gameArch +
                                          R"("}, "wine": {)" + wine + "}}");
        }
        EXPECT_EQ(Open().standardError, "");
        const bool proton = c.version[0] == '\0';
        EXPECT_EQ(Started(), With({proton ? native + "/runtime/umu/umu-run"
                                          : native + "/runners/wine/wine-ge-8-26-x86_64/bin/wine",
                                   kGame}));
        EXPECT_EQ(Variable("WINEARCH"), c.arch);
        EXPECT_EQ(Variable("WINEPREFIX"), prefix);
        if (proton) {
            EXPECT_EQ(Variable("PROTONPATH"), "GE-Proton");
        }
    }
    MakePrefix(prefix, "win64");
    // Where Lutris looks for umu, in its order: umu_run.py before umu-run;
    // lutris.conf's umu_path first, then PATH, then its runtime.
    game(dir_ / "config/lutris", R"("esync": true)");
    Tool(native + "/runtime/umu/umu_run.py");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({native + "/runtime/umu/umu_run.py", kGame}));
    Tool(bin_ / "umu-run");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({"umu-run", kGame}));
    const std::string custom = dir_ / "my umu/umu-run";
    Tool(custom);
    WriteFile(dir_ / "config/lutris/lutris.conf", "[lutris]\nwidth = 800\numu_path = " + (dir_ / "my umu") + "\n");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({custom, kGame}));
    unlink((bin_ / "umu-run").c_str());
    std::filesystem::remove_all(native + "/runtime");

    // From Flathub: its runners run here; its umu only where it is seen
    // from here, else a message that says what to do.
    const std::string flathubRunner = flathub + "/data/lutris/runners/wine/wine-ge-8-26-x86_64/bin/wine";
    Tool(flathubRunner);
    game(flathub + "/config/lutris", R"("version": "wine-ge-8-26-x86_64")");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({flathubRunner, kGame}));
    EXPECT_EQ(Variable("WINEPREFIX"), prefix);
    std::string file = game(flathub + "/config/lutris", R"("version": "system")");
    Tool(bin_ / "wine");
    EXPECT_EQ(Open().standardError, posixtest::FailureHead(5) + "Wine prefix " + prefix + ": Lutris (Flatpak), " +
                                        file +
                                        " runs it with the Wine inside its sandbox (system); choose one of Lutris' "
                                        "own Wine versions for the game\n");
    EXPECT_TRUE(NothingStarted());
    file = game(flathub + "/config/lutris", R"("version": "ge-proton")");
    EXPECT_EQ(Open().standardError, posixtest::FailureHead(5) +
                                        "umu-run: command not found, needed for the Wine prefix " + prefix +
                                        " (Lutris (Flatpak), " + file +
                                        "): install umu-launcher on this system, or start the game from Lutris\n");
    EXPECT_TRUE(NothingStarted());
    Tool(flathub + "/data/lutris/runtime/umu/umu-run");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({flathub + "/data/lutris/runtime/umu/umu-run", kGame}));
    EXPECT_EQ(Variable("PROTONPATH"), "GE-Proton");
}

// Older Heroic files quote wineVersion.bin in single quotes; Heroic drops
// them when the value both starts and ends with one, for Wine and Proton,
// in a game's file and in the defaults alike.
TEST_F(PrefixManagers, HeroicsQuotedWineFromOlderFiles) {
    const std::string wine = home_ + "/.config/heroic/tools/wine/Wine-GE-Proton8-26/bin/wine";
    const std::string proton = home_ + "/.steam/steam/steamapps/common/Proton 9.0";
    Tool(wine);
    Tool(proton + "/proton");
    const std::string prefix = home_ + "/Games/Heroic/Prefixes/Velvet Orbit 4";
    const std::string file = dir_ / "config/heroic/GamesConfig/vo4app.json";
    const auto version = [](const std::string& bin, const char* type) {
        return nlohmann::json{{"bin", bin}, {"name", "x"}, {"type", type}}.dump();
    };
    const struct {
        std::string bin;
        const char* type;
        Args started;
    } cases[] = {
        {"'" + wine + "'", "wine", With({wine, kGame})},
        {"'" + proton + "/proton'", "proton", With({proton + "/proton", "run", kGame})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bin);
        std::filesystem::remove_all(home_ + "/Games");
        MakePrefix(std::string(c.type) == "proton" ? prefix + "/pfx" : prefix);
        for (const bool inDefaults : {false, true}) {
            SCOPED_TRACE(inDefaults ? "defaults" : "the game's file");
            const std::string wineVersion = version(c.bin, c.type);
            posixtest::WriteAsManager(
                "heroic", dir_ / "config/heroic/config.json",
                inDefaults ? R"({"defaultSettings": {"wineVersion": )" + wineVersion + "}}" : std::string("{}"));
            posixtest::WriteAsManager("heroic", file,
                                      R"({"vo4app": {"winePrefix": ")" + prefix + "\"" +
                                          (inDefaults ? std::string() : R"(, "wineVersion": )" + wineVersion) + "}}");
            EXPECT_EQ(Open().standardError, "");
            EXPECT_EQ(Started(), c.started);
        }
    }
    // Quotes at one end only are part of the name, as Heroic keeps them.
    std::filesystem::remove_all(home_ + "/Games");
    MakePrefix(prefix);
    posixtest::WriteAsManager(
        "heroic", file,
        R"({"vo4app": {"winePrefix": ")" + prefix + R"(", "wineVersion": )" + version("'" + wine, "wine") + "}}");
    EXPECT_EQ(Open().standardError, posixtest::FailureHead(5) + "Wine prefix " + prefix + ": its runner '" + wine +
                                        " is gone (Heroic, " + file + ")" + kRunnerGoneRemedy + "\n");
    EXPECT_TRUE(NothingStarted());
}

// Faugus Launcher's games, as it writes its games.json: each through its own
// umu-run with the game's prefix, Proton and variables; its launch
// arguments' variables set, its programs before umu-run.
TEST_F(PrefixManagers, FaugusLauncherThroughItsOwnUmu) {
    const std::string share = home_ + "/.local/share/faugus-launcher";
    const std::string prefix = home_ + "/Faugus/velvet-orbit-4";
    MakePrefix(prefix);
    MakePrefix(home_ + "/Faugus/other", "win64", true, "");
    const std::string umu = share + "/umu-run";
    const auto games = [&](const std::string& ours) {
        posixtest::WriteAsManager("faugus", share + "/games.json",
                                  R"([{"gameid": "other", "title": "Other", "path": "/x.exe", "prefix": ")" + home_ +
                                      R"(/Faugus/other", "runner": "GE-Proton9-20"}, )" + ours + "]");
    };
    const std::string game = R"({"gameid": "velvet-orbit-4", "title": "Velvet Örbit 4", "path": ")" + prefix +
                             R"(/drive_c/Program Files/Velvet Orbit 4/vo4.exe", "prefix": "~/Faugus/velvet-orbit-4", )";
    // Its umu-run not fetched yet: named, with what to do.
    games(game + R"("runner": "GE-Proton9-20", "protonfix": "umu-12345"})");
    EXPECT_EQ(Open().standardError, posixtest::FailureHead(5) + "Wine prefix " + prefix + ": its umu-run " + umu +
                                        " is gone (Faugus Launcher, " + share +
                                        "/games.json): start the game once from the manager, which fetches it\n");
    EXPECT_TRUE(NothingStarted());
    Tool(umu);
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({umu, kGame}));
    EXPECT_EQ(Variable("WINEPREFIX"), prefix);
    EXPECT_EQ(Variable("PROTONPATH"), "GE-Proton9-20");
    EXPECT_EQ(Variable("GAMEID"), "umu-12345");
    EXPECT_EQ(Variable("PROTONFIXES_DISABLE"), "(unset)");
    EXPECT_EQ(Variable("PROTON_EAC_RUNTIME"), share + "/components/eac");
    // No Proton named: umu-run's own; no protonfix: protonfixes off.
    games(game + R"("runner": "", "protonfix": "", "sdl_enabled": true})");
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({umu, kGame}));
    EXPECT_EQ(Variable("PROTONPATH"), "(unset)");
    EXPECT_EQ(Variable("GAMEID"), "(unset)");
    EXPECT_EQ(Variable("PROTONFIXES_DISABLE"), "1");
    EXPECT_EQ(Variable("PROTON_PREFER_SDL"), "1");
    // Launch arguments: variables, then a program umu-run is started
    // through, which the link's texts may not pass unless simple.
    Tool(bin_ / "gamemoderun");
    games(game + R"("runner": "GE-Proton9-20", "gamemode": true,
                    "launch_arguments": "DXVK_HUD=fps 'MY_VAR=a b' gamemoderun"})");
    EXPECT_EQ(Open({}, "vo4://Se.cr-et@h:1/1.24").standardError, "");
    EXPECT_EQ(Started(), With({"gamemoderun", "gamemoderun", umu, kGame}, {"-connect", "h:1", "-password=Se.cr-et"}));
    EXPECT_EQ(Variable("DXVK_HUD"), "fps");
    EXPECT_EQ(Variable("MY_VAR"), "a b");
    EXPECT_EQ(Open().standardError, posixtest::kRefused);
    EXPECT_TRUE(NothingStarted());
    // A Linux game of Faugus' is no prefix: the other game's prefix has no
    // key, so no version is there.
    games(game + R"("runner": "Linux-Native"})");
    EXPECT_EQ(Open().standardError, posixtest::Shown(posixtest::messages::NoSuchVersion(L"1.24")));
    EXPECT_TRUE(NothingStarted());
}
