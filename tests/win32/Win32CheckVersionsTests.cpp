// `/check`'s versions follow the version table: one part per row, in its
// order, read from the registry as the installer writes it; a third row in
// a table of the test's own is read and planned as the shipped two are.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "mdlLauncher.h"
#include "platform/win32/Win32Check.h"
#include "win32/WinTestSupport.h"

namespace {

bool haveVersion125 = false;
constexpr mdlLauncher::GameVersion kThreeVersions[] = {
    mdlLauncher::kVersion123,
    mdlLauncher::kVersion124,
    {L"1.25", L"25", L"1.25", &haveVersion125},
};

std::wstring Setting(const std::wstring& version) {
    return L"\r\nVersion " + version +
           L" (setting HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\VO4Launcher\\Settings, value " +
           version + L"):\r\n    ";
}

TEST(Win32CheckVersions, EachRowOfTheTableIsCheckedInItsOrder) {
    wintest::ScopedSettings settings(L"VO4Launcher");
    const std::wstring game = wintest::WindowsPath(GAME_STANDIN);
    settings.Set(L"Settings", L"1.23", L"not-available");
    settings.Set(L"Settings", L"1.25", game);
    const std::wstring notInstalled = L"Not installed: its setting is \"not-available\" or missing.\r\n";

    bool anyStarts = false;
    EXPECT_EQ(platform::VersionsText(kThreeVersions, anyStarts),
              Setting(L"1.23") + notInstalled + Setting(L"1.24") + notInstalled + Setting(L"1.25") +
                  L"Stored command: " + game + L"\r\n    Program: " + game + L"\r\n    Line: " +
                  wintest::AsStarted(game, L" -connect <host>:<port> -password=<password>") +
                  L"\r\n    Passwords: any (the line reaches the game unchanged)\r\n");
    EXPECT_TRUE(anyStarts);
    EXPECT_TRUE(haveVersion125);

    // The shipped table knows two versions, whatever the registry holds.
    bool shippedStarts = false;
    EXPECT_EQ(platform::VersionsText(mdlLauncher::kVersions, shippedStarts),
              Setting(L"1.23") + notInstalled + Setting(L"1.24") + notInstalled);
    EXPECT_FALSE(shippedStarts);
}

}  // namespace
