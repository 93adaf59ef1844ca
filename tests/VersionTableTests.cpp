// The versions are one table: the shipped rows as the launcher has always
// read them, and a third row, in a table of the test's own, that the parser,
// the settings read and the start follow without a line of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Messages.h"
#include "fake/FakePlatform.h"
#include "mdlLauncher.h"
#include "platform/Program.h"

namespace {

using mdlLauncher::GameVersion;
namespace messages = mdlLauncher::messages;

// Must be a variable with static storage: the table below is constexpr and holds its address,
// which a local variable could not give.
bool haveVersion125 = false;
// The shipped rows and one more, as a new version would be added.
constexpr GameVersion kThreeVersions[] = {
    mdlLauncher::kVersion123,
    mdlLauncher::kVersion124,
    {L"1.25", L"25", L"1.25", &haveVersion125},
};
// Checked while compiling, so a malformed table stops the build before a test can run with it.
static_assert(mdlLauncher::IsVersionTable(kThreeVersions));

// The empty link text of 1.24 marks it as the row for links that match no other. The flags are
// compared by address, because a row pointing at the other version's flag would still compile.
TEST(VersionTable, TheShippedRowsAreTheTwoVersionsAndTheirFlags) {
    ASSERT_EQ(std::size(mdlLauncher::kVersions), 2u);
    EXPECT_EQ(mdlLauncher::kVersion123.key, L"1.23");
    EXPECT_EQ(mdlLauncher::kVersion123.linkText, L"23");
    EXPECT_EQ(mdlLauncher::kVersion123.name, L"1.23");
    EXPECT_EQ(mdlLauncher::kVersion123.have, &mdlLauncher::HaveVersion123);
    EXPECT_EQ(mdlLauncher::kVersion124.key, L"1.24");
    EXPECT_EQ(mdlLauncher::kVersion124.linkText, L"");
    EXPECT_EQ(mdlLauncher::kVersion124.name, L"1.24");
    EXPECT_EQ(mdlLauncher::kVersion124.have, &mdlLauncher::HaveVersion124);
    EXPECT_STREQ(mdlLauncher::kNotAvailable, L"not-available");
}

// Each table breaks one rule: two rows with an empty link text, none with one, and a row without a
// key. The empty table fails too, as it has no row to fall back on.
TEST(VersionTable, ATableHasKeysAndExactlyOneRowForAnyOtherLink) {
    bool flag = false;
    const GameVersion twoFallbacks[] = {{L"1.23", L"", L"1.23", &flag}, {L"1.24", L"", L"1.24", &flag}};
    const GameVersion noFallback[] = {{L"1.23", L"23", L"1.23", &flag}, {L"1.24", L"24", L"1.24", &flag}};
    const GameVersion noKey[] = {{L"", L"23", L"1.23", &flag}, {L"1.24", L"", L"1.24", &flag}};
    EXPECT_FALSE(mdlLauncher::IsVersionTable(twoFallbacks));
    EXPECT_FALSE(mdlLauncher::IsVersionTable(noFallback));
    EXPECT_FALSE(mdlLauncher::IsVersionTable(noKey));
    EXPECT_FALSE(mdlLauncher::IsVersionTable({}));
}

// Runs the parser, the settings read and the whole launcher on the three rows. Functions called
// without a table use the shipped two, which the tests set beside them for comparison.
class ThirdVersion : public testing::Test {
protected:
    // The table is passed so that the flag of 1.25 is lowered with the others; a flag left up by
    // an earlier test would make that version look installed.
    void SetUp() override {
        fake::Reset(kThreeVersions);
        // Reset's flags are the table's own, the shipped ones among them.
        EXPECT_FALSE(haveVersion125);
    }
    // The table needs no capture, being at namespace scope, so the lambda can be handed over like
    // the plain entry point.
    static int Run(const std::wstring& argumentText) {
        fake::State().argumentText = argumentText;
        return platform::RunProgram([] { mdlLauncher::Main(kThreeVersions); });
    }
};

// Parses each link with both tables, to show what the added row changes: only segments holding
// "25" and not "23". "1.2.5" has its digits apart and falls to 1.24 in both, and "1.25-23" matches
// two rows, of which the earlier wins.
TEST_F(ThirdVersion, TheParserSelectsItsRowAndLeavesTheOthersRuleAsItWas) {
    struct Case {
        const wchar_t* segment;
        const wchar_t* selected;  // by the three rows
        const wchar_t* shipped;   // by the shipped two
    };
    const Case cases[] = {
        {L"1.25", L"1.25", L"1.24"},
        {L"125", L"1.25", L"1.24"},
        {L"1.23", L"1.23", L"1.23"},
        {L"1.24", L"1.24", L"1.24"},
        {L"", L"1.24", L"1.24"},
        {L"v", L"1.24", L"1.24"},
        {L"1.2.5", L"1.24", L"1.24"},
        {L"1.23-25", L"1.23", L"1.23"},
        // The rows are asked in the table's order: 1.23's text wins.
        {L"1.25-23", L"1.23", L"1.23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << L"version segment \"" << c.segment << L"\"");
        const std::wstring link = std::wstring(L"vo4://pw@h:5/") + c.segment;
        const mdlLauncher::ConnectRequest three = mdlLauncher::ParseLink(link, kThreeVersions);
        // An assertion, not an expectation, since the next lines follow the pointer.
        ASSERT_NE(three.Version, nullptr);
        EXPECT_EQ(three.Version->key, c.selected);
        // The flag means exactly 1.24: it is down for 1.25 as well as 1.23, so with three rows it
        // no longer tells which version was chosen, and Version has to be asked.
        EXPECT_EQ(three.UseVersion124, three.Version->key == L"1.24");
        EXPECT_EQ(three.Host, L"h");
        EXPECT_EQ(three.Port, L"5");
        EXPECT_EQ(three.Password, L"pw");
        const mdlLauncher::ConnectRequest shipped = mdlLauncher::ParseLink(link);
        ASSERT_NE(shipped.Version, nullptr);
        EXPECT_EQ(shipped.Version->key, c.shipped);
        EXPECT_EQ(shipped.UseVersion124, std::wstring(c.shipped) == L"1.24");
    }
}

// The expected order of reads is the order of the rows. The other two flags must stay down, which
// shows that the value stored for 1.25 reaches its own row's flag alone.
TEST_F(ThirdVersion, ItsSettingIsReadAfterTheOthersByTheSameRule) {
    struct Case {
        const wchar_t* stored;  // nullptr: nothing stored
        bool installed;
    };
    for (const Case& c : {Case{nullptr, false}, Case{L"not-available", false}, Case{L"Not-Available", true},
                          Case{L"", true}, Case{L"/games/125", true}}) {
        // Lowers the flag before each case; the read itself would leave it up after the first
        // installed one.
        SetUp();
        if (c.stored != nullptr) fake::SetLauncherSetting(L"1.25", c.stored);
        mdlLauncher::ReadVersionAvailability(kThreeVersions);
        EXPECT_EQ(fake::State().settingsRead, (std::vector<std::wstring>{L"1.23", L"1.24", L"1.25"}));
        EXPECT_EQ(haveVersion125, c.installed) << (c.stored ? c.stored : L"nothing stored");
        EXPECT_FALSE(mdlLauncher::HaveVersion123);
        EXPECT_FALSE(mdlLauncher::HaveVersion124);
    }
    // The shipped table never asks for it.
    SetUp();
    // The value is stored and would count as installed, so the flag staying down shows that the
    // shipped table does not look at this key.
    fake::SetLauncherSetting(L"1.25", L"/games/125");
    mdlLauncher::ReadVersionAvailability();
    EXPECT_EQ(fake::State().settingsRead, (std::vector<std::wstring>{L"1.23", L"1.24"}));
    EXPECT_FALSE(haveVersion125);
}

// All three versions are installed under different paths, so a wrong choice shows in the command
// line. The record's key is compared too, as it names the setting the start came from.
TEST_F(ThirdVersion, ALinkForItStartsItsCommandAndNoOther) {
    fake::SetLauncherSetting(L"1.23", L"/games/123");
    fake::SetLauncherSetting(L"1.24", L"/games/124");
    fake::SetLauncherSetting(L"1.25", L"/games/125");
    EXPECT_EQ(Run(L"\"vo4://pw@play.example.net:2302/1.25\""), 0);
    EXPECT_TRUE(fake::State().messages.empty());
    ASSERT_EQ(fake::State().starts.size(), 1u);
    EXPECT_EQ(fake::State().starts[0].commandLine, L"/games/125 -connect play.example.net:2302 -password=pw");
    EXPECT_EQ(fake::State().starts[0].game.key, L"1.25");
    EXPECT_EQ(fake::State().starts[0].windowStyle, 1);
    EXPECT_FALSE(mdlLauncher::UseVersion124);
    // The shipped two start as they did.
    for (const auto& [version, path] : {std::pair{L"1.23", L"/games/123"}, std::pair{L"1.24", L"/games/124"}}) {
        // Clears the earlier start, so that exactly one is counted, and the settings with it,
        // which is why all three are stored again.
        SetUp();
        fake::SetLauncherSetting(L"1.23", L"/games/123");
        fake::SetLauncherSetting(L"1.24", L"/games/124");
        fake::SetLauncherSetting(L"1.25", L"/games/125");
        EXPECT_EQ(Run(std::wstring(L"vo4://h/") + version), 0);
        ASSERT_EQ(fake::State().starts.size(), 1u);
        EXPECT_EQ(fake::State().starts[0].commandLine, std::wstring(path) + L" -connect h:10052 -password=");
        EXPECT_EQ(fake::State().starts[0].game.key, version);
    }
}

// In each case the version installed is not the one the link names. The launcher must name the
// missing one and start nothing, even when the installed one is 1.24, the row that takes unmatched
// links: that fallback works on the link's text, not on what is installed.
TEST_F(ThirdVersion, NotInstalledItIsNamedAndNoOtherVersionStandsIn) {
    struct Case {
        const wchar_t* installed;
        const wchar_t* link;
        const wchar_t* named;
    };
    for (const Case& c : {Case{L"1.24", L"vo4://h/1.25", L"1.25"}, Case{L"1.23", L"vo4://h/1.25", L"1.25"},
                          Case{L"1.25", L"vo4://h/1.24", L"1.24"}, Case{L"1.25", L"vo4://h/1.23", L"1.23"}}) {
        SCOPED_TRACE(c.link);
        SetUp();
        fake::SetLauncherSetting(c.installed, L"/games/vo4");
        // A version that is not installed is an answer to the player, not an unhandled error, so
        // the exit code stays 0.
        EXPECT_EQ(Run(c.link), 0);
        EXPECT_TRUE(fake::State().starts.empty());
        ASSERT_EQ(fake::State().messages.size(), 1u);
        EXPECT_EQ(fake::State().messages[0].prompt, messages::NoSuchVersion(c.named));
        EXPECT_EQ(fake::State().messages[0].style, 0x40u);
        EXPECT_EQ(fake::State().messages[0].title, messages::kErrorTitle);
    }
}

TEST_F(ThirdVersion, ItsMissingProgramIsReportedAsTheOthersAre) {
    fake::SetLauncherSetting(L"1.25", L"/games/125");
    // Makes the fake's start fail although the setting is there, as when the game's file has gone
    // since it was installed. Main turns this error into a message of its own, so the run still
    // ends with 0.
    fake::State().startFailure = platform::RuntimeError{platform::kFileNotFound, L"File not found"};
    EXPECT_EQ(Run(L"vo4://h/1.25"), 0);
    ASSERT_EQ(fake::State().messages.size(), 1u);
    EXPECT_EQ(fake::State().messages[0].prompt, messages::kGameGone);
}

}  // namespace
