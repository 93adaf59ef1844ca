// Games that Lutris, native and from Flathub installed, started as it starts them (see
// PrefixManagerFixture.h).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "posix/PrefixManagerFixture.h"
#include "posix/ShownText.h"

namespace {

using namespace managertest;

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
    // The check still gives its whole report: who opens the links, and each
    // version with the error a click of it would give.
    const Outcome check =
        Open({{"LD_LIBRARY_PATH", dir_ / "broken lib"}, {"XDG_DATA_DIRS", dir_ / "no-system"}}, "--json");
    EXPECT_EQ(check.exitStatus, 1);
    const nlohmann::json report = nlohmann::json::parse(check.standardOutput);
    EXPECT_TRUE(report.contains("links"));
    ASSERT_EQ(report.at("versions").size(), 2u);
    for (const nlohmann::json& version : report.at("versions")) {
        EXPECT_EQ(version.at("error"), 5);
        EXPECT_EQ(version.at("errorCode"), "library-missing");
        EXPECT_EQ(version.at("reason"), "run-time-error");
    }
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

}  // namespace
