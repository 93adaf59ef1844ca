// Games that Faugus Launcher installed, started as it starts them (see
// PrefixManagerFixture.h).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "posix/PrefixManagerFixture.h"
#include "posix/ShownText.h"

namespace {

using namespace managertest;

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
    // The check names its manager as its documentation does.
    const nlohmann::json v124 =
        nlohmann::json::parse(Open({{"XDG_DATA_DIRS", dir_ / "no-system"}}, "--json").standardOutput)
            .at("versions")
            .at(1);
    EXPECT_EQ(v124.at("route"), "prefix");
    EXPECT_EQ(v124.at("manager"), "Faugus Launcher");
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

}  // namespace
