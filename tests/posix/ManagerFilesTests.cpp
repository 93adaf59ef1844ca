// The managers' file formats: as their own writers write them
// (manager-writers.py runs PyYAML as Lutris and Bottles call it), as a
// hand-edited or broken file may look, and as Steam writes its VDF.
#include <gtest/gtest.h>

#include "platform/posix/ManagerFiles.h"
#include "posix/TestSupport.h"

namespace {

using platform::FlatValues;

// What PyYAML writes must read as the same data does in JSON: both readers
// give it flattened the same way.
TEST(ManagerFiles, ReadsYamlAsPyYamlWritesItForLutrisAndBottles) {
    const char* const data[] = {
        // A path past 80 columns: PyYAML folds a plain scalar onto the next
        // line. Non-ASCII: written as \xD6 and \u65E5 (no allow_unicode).
        R"({"game": {"exe": "/home/player/Games/Velvet Orbit 4 installed by Lutris in a long folder/drive_c/Program Files/Velvet Orbit 4/vo4.exe",
                     "prefix": "/home/player/Games/Velvet Örbit 4 日本", "args": "-a \"b\" 'c'"},
            "wine": {"version": "lutris-GE-Proton8-26-x86_64", "overrides": {"d3d11": "n,b", "dxgi": "n"},
                     "dxvk": true, "esync": false},
            "system": {"env": {"DXVK_HUD": "fps", "WINEDEBUG": "-all", "EMPTY": ""}, "prefix_command": null}})",
        // Texts PyYAML must quote: a colon and a blank, a hash, what would
        // read as another type, blanks at the ends, line breaks, a tab.
        R"({"Name": "Velvet Orbit: the # one", "Path": " spaced ", "Arch": "win64", "Custom_Path": "yes",
            "Runner": "null", "Version": "1.24", "Count": 3, "Lines": "first\nsecond\n\nfourth", "Tab": "a\tb",
            "Environment_Variables": {}, "DLL_Overrides": {"mscoree": "disabled"},
            "Parameters": {"dxvk": true, "vkd3d": false}, "External_Programs": {"x": {"name": "vo4", "args": []}},
            "Installed_Dependencies": ["vcredist2019", "d3dx9"], "Ünïcode kéy": "välue"})",
        R"({"wine": {"version": "ge-proton"}, "game": {"exe": "C:\\Games\\vo4.exe", "prefix": "~/Games/vo4"}})",
    };
    for (const char* json : data) {
        for (const char* format : {"lutris", "bottles"}) {
            SCOPED_TRACE(std::string(format) + " " + json);
            posixtest::TempDir dir;
            posixtest::WriteAsManager(format, dir / "file.yml", json);
            const std::string written = posixtest::ReadFile(dir / "file.yml");
            const FlatValues expected = platform::ReadJsonValues(json);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(platform::ReadYamlValues(written), expected) << written;
        }
    }
}

TEST(ManagerFiles, ReadsWhatAHandEditedYamlMayHold) {
    const struct {
        const char* yaml;
        FlatValues expected;
    } cases[] = {
        {"# Lutris game\r\ngame:\r\n  prefix: /home/me/Games/vo4   # here\r\nwine:\r\n  version: lutris-8\r\n",
         {{"game/prefix", "/home/me/Games/vo4"}, {"wine/version", "lutris-8"}}},
        {"---\ngame: {prefix: '/home/me/it''s', exe: \"C:\\\\vo4.exe\"}\n...\n",
         {{"game/prefix", "/home/me/it's"}, {"game/exe", "C:\\vo4.exe"}}},
        {"note: |\n  line one\n  line two\nfolded: >\n  one\n  two\n",
         {{"note", "line one\nline two\n"}, {"folded", "one two\n"}}},
        {"defaults: &wine\n  version: lutris-8\ngame:\n  wine: *wine\n  prefix: ~\n",
         {{"defaults/version", "lutris-8"}, {"game/wine/version", "lutris-8"}, {"game/prefix", ""}}},
        {"list:\n- a\n- {b: c}\n? complex\n: value\n[1, 2]: skipped\n",
         {{"list/0", "a"}, {"list/1/b", "c"}, {"complex", "value"}}},
        // Not YAML, or cut short: nothing, never a failure.
        {"game: [\n", {}},
        {"game:\n  prefix: 'unterminated\n", {}},
        {"\t- tab: indented\n", {}},
        {"", {}},
    };
    for (const auto& [yaml, expected] : cases) {
        SCOPED_TRACE(yaml);
        EXPECT_EQ(platform::ReadYamlValues(yaml), expected);
    }
    // Aliases of aliases, ten deep and ten wide: bounded, never 10^10 values.
    std::string laughs = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int i = 1; i < 10; ++i) {
        const std::string previous = "*a" + std::to_string(i - 1);
        laughs += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
        for (int j = 0; j < 10; ++j) laughs += previous + (j < 9 ? ", " : "]\n");
    }
    std::string why;
    EXPECT_TRUE(platform::ReadYamlValues(laughs, &why).empty());
    EXPECT_EQ(why, "holds more than four times its size once read (aliases, repeated keys)");
}

// Each reader keeps at most its budget and reads at most 256 levels: a file
// past either gives nothing and says why, quickly; one within gives all.
TEST(ManagerFiles, ReadersKeepNoMoreThanTheFileIsWorth) {
    const auto read = [](const std::string& format, const std::string& text, std::string& why) {
        return format == "json"   ? platform::ReadJsonValues(text, &why)
               : format == "yaml" ? platform::ReadYamlValues(text, &why)
                                  : platform::ReadVdfValues(text, &why);
    };
    for (const posixtest::HostileFile& file : posixtest::HostileManagerFiles()) {
        SCOPED_TRACE(std::string(file.format) + ": " + file.name);
        ASSERT_LT(file.text.size(), std::size_t{4} << 20);
        std::string why;
        EXPECT_TRUE(read(file.format, file.text, why).empty());
        EXPECT_NE(why, "");
    }
    // 256 levels are read, 257 are not, in every format.
    for (const int depth : {256, 257}) {
        SCOPED_TRACE(depth);
        const std::string json = std::string(depth - 1, '[') + "{\"a\": 1}" + std::string(depth - 1, ']');
        const std::string yaml = "x: " + std::string(depth - 2, '[') + "{a: 1}" + std::string(depth - 2, ']');
        std::string vdf;
        for (int i = 0; i < depth; ++i) vdf += "\"k\" { ";
        vdf += "\"a\" \"1\"" + std::string(depth, '}');
        for (const auto& [format, text] :
             {std::pair<std::string, std::string>{"json", json}, {"yaml", yaml}, {"vdf", vdf}}) {
            SCOPED_TRACE(format);
            std::string why;
            const FlatValues values = read(format, text, why);
            EXPECT_EQ(values.size(), depth == 256 ? 1u : 0u);
            EXPECT_EQ(why, depth == 256 ? "" : "nested deeper than 256 levels");
        }
    }
    // Aliases within the budget are followed, each repetition kept.
    std::string why;
    const FlatValues aliased = platform::ReadYamlValues(
        "wine: &w {version: lutris-8, overrides: {d3d11: n}}\ngames:\n- {wine: *w}\n- {wine: *w, key: &n name}\n"
        "named: {*n : value}\n",
        &why);
    EXPECT_EQ(why, "");
    EXPECT_EQ(aliased, (FlatValues{{"wine/version", "lutris-8"},
                                   {"wine/overrides/d3d11", "n"},
                                   {"games/0/wine/version", "lutris-8"},
                                   {"games/0/wine/overrides/d3d11", "n"},
                                   {"games/1/wine/version", "lutris-8"},
                                   {"games/1/wine/overrides/d3d11", "n"},
                                   {"games/1/key", "name"},
                                   {"named/name", "value"}}));
    // An alias of nothing is not YAML, as PyYAML reads it.
    EXPECT_TRUE(platform::ReadYamlValues("a: *nothing\nb: c\n").empty());
}

TEST(ManagerFiles, ReadsJsonAsHeroicWritesIt) {
    const std::string json =
        R"({"vo4app": {"winePrefix": "/home/me/Games/Heroic/Prefixes/V\u00d6 4",
            "wineVersion": {"bin": "/usr/bin/wine", "name": "Wine - wine", "type": "wine"},
            "enviromentOptions": [{"key": "DXVK_HUD", "value": "fps"}],
            "enableEsync": true, "maxSharpness": 5, "launcherArgs": ["a", {"b": "c"}], "nothing": null}})";
    const FlatValues expected = {
        {"vo4app/winePrefix", "/home/me/Games/Heroic/Prefixes/V\xC3\x96 4"},
        {"vo4app/wineVersion/bin", "/usr/bin/wine"},
        {"vo4app/wineVersion/name", "Wine - wine"},
        {"vo4app/wineVersion/type", "wine"},
        {"vo4app/enviromentOptions/0/key", "DXVK_HUD"},
        {"vo4app/enviromentOptions/0/value", "fps"},
        {"vo4app/enableEsync", "true"},
        {"vo4app/maxSharpness", "5"},
        {"vo4app/launcherArgs/0", "a"},
        {"vo4app/launcherArgs/1/b", "c"},
        {"vo4app/nothing", ""},
    };
    EXPECT_EQ(platform::ReadJsonValues(json), expected);
    posixtest::TempDir dir;
    posixtest::WriteAsManager("heroic", dir / "vo4app.json", json);
    EXPECT_EQ(platform::ReadJsonValues(posixtest::ReadFile(dir / "vo4app.json")), expected);
    // Cut short or not JSON at all: nothing, never a failure.
    for (const char* broken : {"{\"a\": {\"b\": \"c", "[[[[", "", "{\"a\" 1}", "\"\\u12", "{\"a\": \"\xff\"}"}) {
        SCOPED_TRACE(broken);
        EXPECT_TRUE(platform::ReadJsonValues(broken).empty());
    }
    EXPECT_TRUE(platform::ReadJsonValues(std::string(100000, '[') + std::string(100000, ']')).empty());
}

// Read as nlohmann/json reads JSON (Heroic's files were read with it, and
// the fuzzer holds the reader to it): numbers as written but "-0", one past
// a double refused, escapes and surrogate pairs decoded, ill-formed UTF-8
// and bare control characters refused, a BOM passed over, a NUL byte where
// a token may start ending the text; a long string read whole.
TEST(ManagerFiles, ReadsJsonAsNlohmannJsonReadsIt) {
    using namespace std::string_literals;
    const std::string big(3 << 20, 'v');
    const struct {
        std::string text;
        FlatValues values;  // none: refused
    } cases[] = {
        {R"({"a": -0, "b": 1.50, "c": 1E+2, "d": 18446744073709551616, "e": -9223372036854775809, "f": 1e-400})",
         {{"a", "0"},
          {"b", "1.50"},
          {"c", "1E+2"},
          {"d", "18446744073709551616"},
          {"e", "-9223372036854775809"},
          {"f", "1e-400"}}},
        {R"({"a": 1e400})", {}},
        {R"({"a": 01})", {}},
        {R"({"a": 1,})", {}},
        {"[1, [true, false, null]]", {{"0", "1"}, {"1/0", "true"}, {"1/1", "false"}, {"1/2", ""}}},
        {"\xEF\xBB\xBF{\"a\": \"\\u00e9\\ud83d\\ude00\\/\\\"\\n\"}", {{"a", "\xC3\xA9\xF0\x9F\x98\x80/\"\n"}}},
        {"\xEF\xBB{}", {}},
        {"{\"a\": \"x\\u0000y\", \"\xE4\xB8\xAD\": \"\xF4\x8F\xBF\xBF\"}"s,
         {{"a", "x\0y"s}, {"\xE4\xB8\xAD", "\xF4\x8F\xBF\xBF"}}},
        {"{\"a\": 1}\0{\"b\": 2}"s, {{"a", "1"}}},
        {R"({"a": "\ud800"})", {}},
        {R"({"a": "\udc00"})", {}},
        {"{\"a\": \"\xC0\xAF\"}", {}},
        {"{\"a\": \"\xED\xA0\x80\"}", {}},
        {"{\"a\": \"\xF4\x90\x80\x80\"}", {}},
        {"{\"a\": \"\t\"}", {}},
        {"{\"" + big + "\": \"" + big + "\"}", {{big, big}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        std::string why = "unset";
        EXPECT_EQ(platform::ReadJsonValues(c.text, &why), c.values);
        EXPECT_EQ(why, "");
    }
}

// As Steam writes them: tabs, every token quoted; the old library list as
// protontricks' tests show it (Matoking/protontricks tests/conftest.py).
TEST(ManagerFiles, ReadsSteamsVdfInBothLibraryForms) {
    const std::string current =
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/me/.local/share/Steam\"\n"
        "\t\t\"label\"\t\t\"path\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n\t\t}\n\t}\n"
        "\t\"10\"\n\t{\n\t\t\"path\"\t\t\"/mnt/Games \\\"Disk\\\"/SteamLibrary\"\n\t}\n"
        "\t\"2\"\n\t{\n\t\t\"path\"\t\t\"/mnt/two\"\n\t}\n}\n";
    EXPECT_EQ(
        platform::LibraryPaths(platform::ReadVdfValues(current)),
        (std::vector<std::string>{"/home/me/.local/share/Steam", "/mnt/two", "/mnt/Games \"Disk\"/SteamLibrary"}));
    const std::string old =
        "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1234567890\"\n"
        "\t\"ContentStatsID\"\t\t\"-1234567890\"\n\t\"1\"\t\t\"/mnt/SSD/Steam Library\"\n\t\"2\"\t\t\"/mnt/HDD\"\n}\n";
    EXPECT_EQ(platform::LibraryPaths(platform::ReadVdfValues(old)),
              (std::vector<std::string>{"/mnt/SSD/Steam Library", "/mnt/HDD"}));

    const FlatValues config = platform::ReadVdfValues(
        "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n"
        "\t\t\t\t// a comment\n\t\t\t\t\"CompatToolMapping\" [$LINUX]\n\t\t\t\t{\n"
        "\t\t\t\t\t\"3141592653\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"name\"\t\t\"GE-Proton9-20\"\n"
        "\t\t\t\t\t\t\"config\"\t\t\"\"\n\t\t\t\t\t\t\"priority\"\t\t\"250\"\n\t\t\t\t\t}\n"
        "\t\t\t\t}\n\t\t\t\tBare token\n\t\t\t}\n\t\t}\n\t}\n}\n");
    EXPECT_EQ(config.at("installconfigstore/software/valve/steam/compattoolmapping/3141592653/name"), "GE-Proton9-20");
    EXPECT_EQ(config.at("installconfigstore/software/valve/steam/bare"), "token");

    // Cut short, unbalanced, a lone key: what is there, never a failure.
    for (const char* broken :
         {"\"a\" { \"b\" \"c", "}}}}\"a\" \"b\"", "\"path\"", "{{{{{{{{{{{{{{{{", "\"a\" \"b\" }"}) {
        SCOPED_TRACE(broken);
        EXPECT_NO_THROW(platform::ReadVdfValues(broken));
    }
    EXPECT_TRUE(platform::LibraryPaths(platform::ReadVdfValues("\"path\"")).empty());
}

}  // namespace
