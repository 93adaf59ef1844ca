// Games that Steam and its Protons installed, started as it starts them (see
// PrefixManagerFixture.h).
#include <gtest/gtest.h>

#include "posix/PrefixManagerFixture.h"
#include "posix/ShownText.h"

namespace {

using namespace managertest;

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

}  // namespace
