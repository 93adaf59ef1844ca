// Games that Heroic, native and from Flatpak installed, started as it starts them (see
// PrefixManagerFixture.h).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "posix/PrefixManagerFixture.h"
#include "posix/ShownText.h"

namespace {

using namespace managertest;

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

}  // namespace
