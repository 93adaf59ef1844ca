// The bits of the managers' file formats that we read, as the managers write
// them and as a hand-edited or broken file may look.
#include <gtest/gtest.h>

#include "platform/posix/ManagerFiles.h"

namespace {

using platform::FlatValues;

TEST(ManagerFiles, ReadsBlockYamlAsLutrisAndBottlesWriteIt) {
    const FlatValues values = platform::ReadYamlValues(
        "game:\n"
        "  exe: /home/me/Games/vo4/drive_c/Program Files/VO4/vo4.exe\n"
        "  prefix: '/home/me/Games/it''s vo4'\n"
        "  args: \"-a \\\"b\\\"\"\n"
        "wine:\n"
        "  version: lutris-GE-Proton8-26-x86_64  # the runner\n"
        "  overrides:\n"
        "    d3d11: n,b\n"
        "  dxvk: true\n"
        "system:\n"
        "  env: {}\n"
        "Environment_Variables: {}\n"
        "Parameters:\n"
        "  - listed\n"
        "Name: Velvet Orbit\n"
        "# a comment: not a key\n"
        "\n"
        "broken line without a colon\n");
    const FlatValues expected = {
        {"game/exe", "/home/me/Games/vo4/drive_c/Program Files/VO4/vo4.exe"},
        {"game/prefix", "/home/me/Games/it's vo4"},
        {"game/args", "-a \"b\""},
        {"wine/version", "lutris-GE-Proton8-26-x86_64"},
        {"wine/overrides/d3d11", "n,b"},
        {"wine/dxvk", "true"},
        {"Name", "Velvet Orbit"},
    };
    EXPECT_EQ(values, expected);
    EXPECT_EQ(platform::ValuesBelow(values, "wine"), (std::vector<std::pair<std::string, std::string>>{
                                                         {"dxvk", "true"}, {"version", values.at("wine/version")}}));
}

TEST(ManagerFiles, ReadsJsonAsHeroicWritesIt) {
    const FlatValues values = platform::ReadJsonValues(
        R"({"vo4app": {"winePrefix": "/home/me/Games/Heroic/Prefixes/default/V\u00d6 4",
            "wineVersion": {"bin": "/usr/bin/wine", "name": "Wine - wine", "type": "wine"},
            "enableEsync": true, "maxSharpness": 5, "launcherArgs": ["a", {"b": "c"}], "nothing": null}})");
    const FlatValues expected = {
        {"vo4app/winePrefix", "/home/me/Games/Heroic/Prefixes/default/V\xC3\x96 4"},
        {"vo4app/wineVersion/bin", "/usr/bin/wine"},
        {"vo4app/wineVersion/name", "Wine - wine"},
        {"vo4app/wineVersion/type", "wine"},
        {"vo4app/enableEsync", "true"},
        {"vo4app/maxSharpness", "5"},
        {"vo4app/launcherArgs/0", "a"},
        {"vo4app/launcherArgs/1/b", "c"},
        {"vo4app/nothing", ""},
    };
    EXPECT_EQ(values, expected);
    // Cut short or not JSON at all: what was read, never a failure.
    for (const char* broken : {"{\"a\": {\"b\": \"c", "[[[[", "", "{\"a\" 1}", "\"\\u12"}) {
        EXPECT_NO_THROW(platform::ReadJsonValues(broken)) << broken;
    }
}

TEST(ManagerFiles, ReadsEveryLibraryOfSteamsVdf) {
    EXPECT_EQ(
        platform::ReadVdfPaths("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/me/.local/share/Steam\"\n"
                               "\t\t\"label\"\t\t\"path\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n\t\t}\n\t}\n"
                               "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/Games \\\"Disk\\\"/SteamLibrary\"\n\t}\n}\n"),
        (std::vector<std::string>{"/home/me/.local/share/Steam", "/mnt/Games \"Disk\"/SteamLibrary"}));
    EXPECT_TRUE(platform::ReadVdfPaths("\"path\"").empty());
}

}  // namespace
