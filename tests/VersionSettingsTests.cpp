/*
 * Checks how the stored settings decide which versions count as installed, and how a game's path
 * is looked up. Reading the availability only raises the shared HaveVersion flags, so a fresh
 * state needs fake::Reset, which clears both flags and settings. The path lookup keeps nothing
 * between calls and returns the stored text of the moment.
 */
#include <gtest/gtest.h>

#include <optional>

#include "fake/FakePlatform.h"
#include "mdlLauncher.h"

namespace {

class VersionSettings : public testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
};

// The marker is compared exactly: another letter case or one space more makes it an ordinary
// value, and so installed. Even an empty stored text counts as installed; only a missing one does
// not.
TEST_F(VersionSettings, OnlyTheExactMarkerOrNothingMeansNotInstalled) {
    struct Case {
        std::optional<std::wstring> stored;
        bool installed;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {L"not-available", false},
        {L"Not-Available", true},
        {L"NOT-AVAILABLE", true},
        {L"not-available ", true},
        {L" not-available", true},
        {L"", true},
        {L"C:\\Games\\VO4\\vo4.exe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? testing::Message() << L"stored: \"" << *c.stored << L"\""
                              : testing::Message() << "nothing stored");
        for (const bool under124 : {false, true}) {
            // Needed on each pass: a flag raised under 1.23 would otherwise still be up when 1.24
            // is tried, and the check that the other flag stays down would fail.
            fake::Reset();
            if (c.stored) fake::SetLauncherSetting(under124 ? L"1.24" : L"1.23", *c.stored);
            mdlLauncher::ReadVersionAvailability();
            EXPECT_EQ(mdlLauncher::HaveVersion123, !under124 && c.installed);
            EXPECT_EQ(mdlLauncher::HaveVersion124, under124 && c.installed);
        }
    }
}

// Both decoys end in a key the launcher reads but differ in one part of the path before it, so a
// lookup by the key alone would raise a flag here.
TEST_F(VersionSettings, ReadsBothKeysInOrderUnderTheLaunchersOwnSection) {
    fake::State().settings[L"VO4Launcher\\Other\\1.23"] = L"elsewhere";
    fake::State().settings[L"Other\\Settings\\1.24"] = L"elsewhere";
    mdlLauncher::ReadVersionAvailability();
    EXPECT_EQ(fake::State().settingsRead, (std::vector<std::wstring>{L"1.23", L"1.24"}));
    EXPECT_FALSE(mdlLauncher::HaveVersion123);
    EXPECT_FALSE(mdlLauncher::HaveVersion124);
}

// The second read finds the marker and still leaves the flag up, so a caller that wants a true
// second answer must lower the flags first.
TEST_F(VersionSettings, FlagsAreNeverClearedAgain) {
    fake::SetLauncherSetting(L"1.23", L"/games/123");
    mdlLauncher::ReadVersionAvailability();
    fake::SetLauncherSetting(L"1.23", L"not-available");
    mdlLauncher::ReadVersionAvailability();
    EXPECT_TRUE(mdlLauncher::HaveVersion123);
}

TEST_F(VersionSettings, GamePathIsReadAfreshWithNoDefault) {
    // A missing setting gives an empty text, not an error, so the result alone does not tell it
    // from a setting stored empty.
    EXPECT_EQ(mdlLauncher::LookUpGamePath(L"1.24"), L"");
    fake::SetLauncherSetting(L"1.24", L"C:\\Program Files\\VO4\\vo4.exe");
    EXPECT_EQ(mdlLauncher::LookUpGamePath(L"1.24"), L"C:\\Program Files\\VO4\\vo4.exe");
    fake::SetLauncherSetting(L"1.24", L"D:\\moved.exe");
    EXPECT_EQ(mdlLauncher::LookUpGamePath(L"1.24"), L"D:\\moved.exe");
    EXPECT_EQ(mdlLauncher::LookUpGamePath(L"1.23"), L"");
}

}  // namespace
