// A Wine prefix's registry files as Wine writes them, and as a broken or
// hostile one might look: every text gives the value or "not stored".
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/posix/WineRegistry.h"

namespace {

using platform::RegistryType;

const std::wstring kBranch = L"Software\\VB and VBA Program Settings\\VO4Launcher\\Settings";
const std::string kHead =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n";
const std::string kKey = "[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings] 1797615664\n";

struct Expected {
    RegistryType type;
    std::wstring data;
};

std::optional<Expected> Lookup(const std::string& text, const std::wstring& name = L"1.24") {
    const auto keys = platform::ReadRegistryKeys(text, {kBranch});
    const auto found = keys.find(kBranch);
    if (found == keys.end()) return std::nullopt;
    const platform::RegistryValue* value = platform::FindRegistryValue(found->second, name);
    if (value == nullptr || value->type == RegistryType::kOther) return std::nullopt;
    return Expected{value->type, value->data};
}

TEST(WineRegistry, ReadsValuesAsWineWritesThem) {
    const auto sz = [](std::wstring data) { return std::optional<Expected>(Expected{RegistryType::kString, data}); };
    const std::optional<Expected> none;
    const std::string huge(1 << 20, 'x');
    const struct {
        std::string text;
        std::optional<Expected> expected;
    } cases[] = {
        {kHead + kKey +
             "#time=1dd8f16f43e14a2\n\"1.23\"=\"not-available\"\n\"1.24\"=\"C:\\\\Program Files\\\\Velvet Orbit "
             "4\\\\vo4.exe\"\n",
         sz(L"C:\\Program Files\\Velvet Orbit 4\\vo4.exe")},
        // Escapes: quotes, controls, one UTF-16 unit in one to four hex
        // digits (four when a hex-looking letter follows), pairs of them.
        {kKey + "\"1.24\"=\"a\\\"b\\\\c\\n\\r\\td\"\n", sz(L"a\"b\\c\n\r\td")},
        {kKey + "\"1.24\"=\"caf\\xe9 \\x00e9abc \\x4e16\"\n", sz(L"caf\u00e9 \u00e9abc \u4e16")},
        {kKey + "\"1.24\"=\"\\xd83c\\xdfae game\"\n", sz(L"\U0001F3AE game")},
        {kKey + "\"1.24\"=\"\\xd83c alone\"\n", sz(L"\uFFFD alone")},
        {kKey + "\"1.24\"=\"C:\\\\\\x56\\x4f4\\\\vo4.exe\"\n", sz(L"C:\\V\u04f4\\vo4.exe")},
        {kKey + "\"1.24\"=\"bell\\07x\\033y\"\n", sz(L"bell\ax\x1by")},
        {kKey + "\"1.24\"=\"before\\0after\"\n", sz(L"before")},
        {kKey + "\"1.24\"=\"raw caf\xC3\xA9\"\n", sz(L"raw caf\u00e9")},
        {kKey + "\"1.24\"=\"\"\n", sz(L"")},
        {kKey + "\"1.24\"=\"dos line\"\r\n", sz(L"dos line")},
        // REG_EXPAND_SZ, and types that count as not stored.
        {kKey + "\"1.24\"=str(2):\"%ProgramFiles%\\\\VO4\\\\vo4.exe\"\n",
         Expected{RegistryType::kExpandString, L"%ProgramFiles%\\VO4\\vo4.exe"}},
        {kKey + "\"1.24\"=str(7):\"C:\\\\a\\0C:\\\\b\\0\"\n", none},
        {kKey + "\"1.24\"=dword:00000001\n", none},
        {kKey + "\"1.24\"=hex(2):43,00,3a,00,5c,00,00,00\n", none},
        // A hex value's continuation lines are skipped, whatever they hold.
        {kKey + "\"x\"=hex:01,02,\\\n  [Software\\\\Other] 1\n  \"1.24\"=\"inside hex\"\n\"1.24\"=\"after\"\n",
         sz(L"after")},
        {kKey + "\"x\"=hex:01,\\\n  02,\\\n  03\n\"1.24\"=\"C:\\\\vo4.exe\"\n", sz(L"C:\\vo4.exe")},
        // Key path and value name: letter case ignored; only our own key.
        {"[software\\\\vb AND vba program settings\\\\vo4launcher\\\\SETTINGS] 1\n\"1.24\"=\"any case\"\n",
         sz(L"any case")},
        {kKey + "\"1.24\"=\"a\"\n", sz(L"a")},
        {"[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings2] 1\n\"1.24\"=\"not ours\"\n", none},
        {"[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings\\\\Sub] 1\n\"1.24\"=\"not ours\"\n",
         none},
        {"[Software\\\\VB and VBA Program Settings\\\\VO4Launcher] 1\n\"1.24\"=\"not ours\"\n", none},
        {kKey + "\"1.240\"=\"other\"\n@=\"default\"\n", none},
        {kKey + "\n[Other] 1\n\"1.24\"=\"after our key\"\n", none},
        // Written twice: later wins, as when Wine loads the file.
        {kKey + "\"1.24\"=\"first\"\n\"1.24\"=\"second\"\n", sz(L"second")},
        {kKey + "\"1.24\"=\"first\"\n[Other] 1\n" + kKey + "\"1.24\"=\"again\"\n", sz(L"again")},
        {kKey + "\"1.24\"=\"text\"\n\"1.24\"=dword:00000001\n", none},
        // Broken, truncated, hostile.
        {kKey + "\"1.24\"=\"no closing quote\n", none},
        {kKey + "\"1.24\"=\"ends in a backslash\\", none},
        {kKey + "\"1.24\"=", none},
        {kKey + "\"1.24", none},
        {"[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings", none},
        {kKey + "\"1.24\" = \"blanks around\"\n", none},
        {kKey + "\"1.24\"=\"" + huge + "\"\n", sz(std::wstring(huge.begin(), huge.end()))},
        {std::string("\x00\xFF\xFE[\x01\"=\\\n", 9) + kKey + "\"1.24\"=\"after junk\"\n", sz(L"after junk")},
        {"", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 200)));
        const std::optional<Expected> got = Lookup(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->type, c.expected->type);
        EXPECT_EQ(got->data, c.expected->data);
    }
}

TEST(WineRegistry, ExpandsWhatItKnowsAndLeavesTheRestAsWritten) {
    const std::map<std::wstring, std::wstring> variables{{L"PROGRAMFILES", L"C:\\Program Files"},
                                                         {L"USERPROFILE", L"C:\\users\\me"}};
    const struct {
        const wchar_t* text;
        const wchar_t* expanded;
    } cases[] = {
        {L"%ProgramFiles%\\VO4\\vo4.exe", L"C:\\Program Files\\VO4\\vo4.exe"},
        {L"%PROGRAMFILES%%userprofile%", L"C:\\Program FilesC:\\users\\me"},
        {L"%Unknown%\\x", L"%Unknown%\\x"},
        {L"%Unknown%USERPROFILE%", L"%UnknownC:\\users\\me"},
        {L"100%", L"100%"},
        {L"%%", L"%%"},
        {L"no variables", L"no variables"},
    };
    for (const auto& c : cases) {
        std::wstring expanded;
        EXPECT_TRUE(platform::ExpandVariables(c.text, variables, expanded));
        EXPECT_EQ(expanded, c.expanded) << c.text;
    }
    // No text grows past Windows' limit, however the variables nest.
    const std::map<std::wstring, std::wstring> big{{L"V", std::wstring(20000, L'x')}};
    std::wstring expanded;
    EXPECT_TRUE(platform::ExpandVariables(L"%V%", big, expanded));
    EXPECT_FALSE(platform::ExpandVariables(L"%V%%V%", big, expanded));
    EXPECT_EQ(expanded.size(), platform::kMaxExpandedLength);
}

// Wine reads a value on into its next line only for hex data that ends in
// "\": a key line after any other value is a key line. The answer is the
// same whichever keys are asked for, as the key before may be one of them.
TEST(WineRegistry, OnlyHexDataGoesOnIntoTheNextLine) {
    const std::string other = "[Other] 1\n";
    const struct {
        std::string before;  // a value line of the key before ours
        bool ours;           // whether our key line that follows is read as one
    } cases[] = {
        {"\"x\"=hex:01,02,\\\n", false},   {"\"x\"=hex(7):41,00,\\\n", false},
        {"@=hex:01,\\\n  02,\\\n", false}, {"\"x\"=\"ends in a backslash\\\\\"\n", true},
        {"\"x\"=str(i\\\n", true},         {"\"x\"=dword:00000001\\\n", true},
        {"\"x\"=hex:01,zz,\\\n", true},    {"\"x\"=hex:01,02\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const std::string text = kHead + other + c.before + kKey + "\"1.24\"=\"C:\\\\vo4.exe\"\n";
        EXPECT_EQ(Lookup(text).has_value(), c.ours);
        // Asked for together with the key before: the same answer.
        const auto keys = platform::ReadRegistryKeys(text, {kBranch, L"Other"});
        const auto found = keys.find(kBranch);
        EXPECT_EQ(found != keys.end() && platform::FindRegistryValue(found->second, L"1.24") != nullptr, c.ours);
    }
}

}  // namespace
