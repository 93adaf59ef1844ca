// The installer under Wine, in the tests' own prefix: installed silently,
// read back from the registry and the disk, the registered command run the
// way the shell runs it, upgraded, and uninstalled.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <cwctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "win32/InstallerTestSupport.h"
#include "win32/WinTestSupport.h"

namespace {

using namespace installertest;

TEST_F(Win32Installer, InstallsForTheUserRegistersVo4AndUninstallsWithoutATrace) {
    // The game's installer wrote its settings; ours must leave them alone.
    wintest::ScopedSettings settings(L"VO4Launcher");
    settings.Set(L"Settings", L"1.23", L"not-available");
    settings.Set(L"Settings", L"1.24", game_);
    std::map<std::wstring, std::wstring> before, after;
    Snapshot(HKEY_CURRENT_USER, kSettingsKey, before);
    ASSERT_EQ(before.size(), 2u);

    ASSERT_EQ(Install(), 0u);
    EXPECT_TRUE(wintest::FileExists(exe_));
    EXPECT_TRUE(wintest::FileExists(folder_ + L"\\VO4Launcher-uninstall.exe"));
    const std::wstring quotedExe = L"\"" + exe_ + L"\"";
    const RegistryText texts[] = {
        {kClassKey, nullptr, L"URL:VO4 Protocol"},
        {kClassKey, L"URL Protocol", L""},
        {kClassKey + L"\\DefaultIcon", nullptr, quotedExe + L",0"},
        {kClassKey + L"\\shell\\open\\command", nullptr, quotedExe + L" \"%1\""},
        {kUninstallKey, L"DisplayName", L"VO4 Launcher"},
        {kUninstallKey, L"DisplayVersion", L"1.00"},
        {kUninstallKey, L"Publisher", L"VO4 Launcher developers"},
        {kUninstallKey, L"DisplayIcon", quotedExe + L",0"},
        {kUninstallKey, L"InstallLocation", folder_},
        {kUninstallKey, L"UninstallString", L"\"" + folder_ + L"\\VO4Launcher-uninstall.exe\""},
        {kUninstallKey, L"QuietUninstallString", L"\"" + folder_ + L"\\VO4Launcher-uninstall.exe\" /S"},
    };
    ExpectTexts(texts);
    EXPECT_EQ(ReadNumber(kUninstallKey, L"NoModify"), 1u);
    EXPECT_EQ(ReadNumber(kUninstallKey, L"NoRepair"), 1u);
    // In KiB: the program and the uninstaller.
    EXPECT_GT(ReadNumber(kUninstallKey, L"EstimatedSize").value_or(0), 200u);
    EXPECT_LT(ReadNumber(kUninstallKey, L"EstimatedSize").value_or(0), 1000u);

    // Wine's shell dispatches links only from the machine-wide classes, where
    // Windows merges in this per-user registration; so run the registered
    // command the way the shell does: %1 replaced by the link, CreateProcessW.
    {
        wintest::TempFile record;
        wintest::ScopedEnvironment recordVar(L"VO4_STANDIN_RECORD", record.path());
        std::wstring command = *ReadText(kClassKey + L"\\shell\\open\\command", nullptr);
        command.replace(command.find(L"%1"), 2, L"vo4://secret@play.example.net:2302/1.24");
        EXPECT_EQ(wintest::RunAndWatch(command).exitCode, 0u);
        const Args got = wintest::WaitForRecord(record.path());
        ASSERT_EQ(got.size(), 5u);
        EXPECT_EQ(Args(got.begin() + 2, got.end()), (Args{L"-connect", L"play.example.net:2302", L"-password=secret"}));
    }

    // Again over the top: an upgrade in place, one entry.
    ASSERT_EQ(Install(), 0u);
    EXPECT_EQ(EntriesNamed(L"VO4 Launcher"), 1);
    EXPECT_EQ(ReadText(kUninstallKey, L"InstallLocation"), folder_);

    Uninstall();
    EXPECT_FALSE(wintest::FileExists(exe_));
    EXPECT_FALSE(wintest::FileExists(folder_ + L"\\VO4Launcher-uninstall.exe"));
    EXPECT_FALSE(wintest::FileExists(folder_));
    EXPECT_FALSE(KeyExists(kUninstallKey));
    EXPECT_FALSE(KeyExists(kClassKey));
    Snapshot(HKEY_CURRENT_USER, kSettingsKey, after);
    EXPECT_EQ(after, before);
}

// /check's repair writes back what the setup wrote, value for value,
// whatever of it was lost: every name of ours but the install's entry, or
// the vo4 key alone.
TEST_F(Win32Installer, TheRepairWritesBackExactlyWhatTheSetupWrote) {
    const auto registration = [] {
        std::map<std::wstring, std::wstring> values;
        for (const std::wstring& key : kOurKeys) Snapshot(HKEY_CURRENT_USER, key, values);
        values[kRegisteredKey + L"\\VO4Launcher"] = ReadText(kRegisteredKey, L"VO4Launcher").value_or(L"<missing>");
        return values;
    };
    const std::vector<std::wstring> everythingButTheEntry = {kClassKey, kApplicationKey, kProgIdKey, kAppKey};
    const struct {
        const char* lost;
        std::vector<std::wstring> keys;
        bool registered;
    } cases[] = {
        {"every name but the entry", everythingButTheEntry, true},
        {"the vo4 key", {kClassKey}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lost);
        ASSERT_EQ(Install(), 0u);
        const std::map<std::wstring, std::wstring> installed = registration();
        ASSERT_GT(installed.size(), 20u);
        for (const std::wstring& key : c.keys) RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        if (c.registered) RegDeleteKeyValueW(HKEY_CURRENT_USER, kRegisteredKey.c_str(), L"VO4Launcher");
        ASSERT_NE(registration(), installed);

        const wintest::Outcome repaired = wintest::RunAndWatch(L"\"" + exe_ + L"\" /check", true, IDYES);
        ASSERT_EQ(repaired.boxes.size(), 2u);
        EXPECT_TRUE(repaired.boxes[0].asksYesOrNo);
        EXPECT_EQ(registration(), installed);
        Uninstall();
        EXPECT_FALSE(wintest::FileExists(folder_));
    }
}

// "Is this command ours" answered by the setup (what it keeps when it takes
// vo4 over: nothing of ours) and by the installed program's /check ("It
// starts this program."), for the same table of commands: both alike.
TEST_F(Win32Installer, TheSetupAndTheCheckTakeTheSameCommandsForOurs) {
    const std::wstring copy = LocalAppData() + L"\\VO4 command copy";
    CreateDirectoryW(copy.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(wintest::WindowsPath(LAUNCHER).c_str(), (copy + L"\\VO4Launcher.exe").c_str(), FALSE));
    std::wstring upper = exe_;
    for (wchar_t& c : upper) c = towupper(c);
    const struct {
        const char* what;
        std::wstring command;
        bool ours;
    } cases[] = {
        {"the install's own", L"\"" + exe_ + L"\" \"%1\"", true},
        {"in another case", L"\"" + upper + L"\" \"%1\"", true},
        {"the link unquoted", L"\"" + exe_ + L"\" %1", true},
        {"the program unquoted", exe_ + L" \"%1\"", true},
        {"without its extension", L"\"" + exe_.substr(0, exe_.size() - 4) + L"\" \"%1\"", true},
        {"a copy in another folder", L"\"" + copy + L"\\VO4Launcher.exe\" \"%1\"", false},
        {"another program's", L"\"" + game_ + L"\" \"%1\"", false},
    };
    ASSERT_EQ(exe_.find(L' '), std::wstring::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Install(), 0u);
        RegDeleteTreeW(HKEY_CURRENT_USER, (kUninstallKey + L"\\PreviousVo4").c_str());
        SetText(kClassKey + L"\\shell\\open\\command", nullptr, c.command);
        const wintest::Outcome checked = wintest::RunAndWatch(L"\"" + exe_ + L"\" /check", true, IDNO);
        ASSERT_FALSE(checked.boxes.empty());
        const bool checkSaysOurs =
            checked.boxes[0].text.find(c.command + L"\r\n    It starts this program.") != std::wstring::npos;
        ASSERT_EQ(Install(), 0u);
        const bool setupKept = ReadText(kUninstallKey + L"\\PreviousVo4\\shell\\open\\command", nullptr) == c.command;
        EXPECT_EQ(checkSaysOurs, c.ours) << checked.boxes[0].text;
        EXPECT_EQ(!setupKept, c.ours);
        Uninstall();
        RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
    }
    RemoveTree(copy);
}

// A repair whose write fails after another program's key was kept (a key
// made volatile takes no lasting subkey, though the check before the keep
// finds it writable): that program's vo4 goes back as it was, and the box
// says only what holds, never that the key is kept to give back.
TEST_F(Win32Installer, ARepairWhoseWriteFailsPutsVo4BackAndPromisesNothing) {
    ASSERT_EQ(Install(), 0u);
    RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
    const std::wstring other = L"\"" + game_ + L"\" \"%1\"";
    for (const std::wstring& key :
         {kClassKey, kClassKey + L"\\shell", kClassKey + L"\\shell\\open", kClassKey + L"\\shell\\open\\command"}) {
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }
    SetText(kClassKey, nullptr, L"URL:Other Protocol");
    SetText(kClassKey + L"\\shell\\open\\command", nullptr, other);
    std::map<std::wstring, std::wstring> before, after;
    Snapshot(HKEY_CURRENT_USER, kClassKey, before);

    const wintest::Outcome repaired = wintest::RunAndWatch(L"\"" + exe_ + L"\" /check", true, IDYES);
    ASSERT_EQ(repaired.boxes.size(), 2u);
    EXPECT_TRUE(repaired.boxes[0].asksYesOrNo);
    EXPECT_EQ(repaired.exitCode, 1u);
    EXPECT_EQ(repaired.boxes[1].text,
              L"The registry could not be written, so vo4 was put back as it was: vo4:// "
              L"links still do not reach this program.");
    Snapshot(HKEY_CURRENT_USER, kClassKey, after);
    EXPECT_EQ(after, before);

    // The uninstall leaves that program's key alone.
    Uninstall();
    after.clear();
    Snapshot(HKEY_CURRENT_USER, kClassKey, after);
    EXPECT_EQ(after, before);
    RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
}

// The setup and /check's repair take vo4 over by the same steps: from the
// same registry (a first program's key kept, a second program's vo4 now,
// with odd values), each keeps exactly the same, the second's key whole.
TEST_F(Win32Installer, TheSetupAndTheRepairTakeVo4OverAlike) {
    const std::wstring kept = kUninstallKey + L"\\PreviousVo4", aside = L"Software\\VO4 installer tests aside";
    const auto holds = [](const wchar_t* name, const std::wstring& command) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
        SetText(kClassKey, nullptr, std::wstring(L"URL:") + name + L" Protocol");
        SetText(kClassKey, L"URL Protocol", L"");
        SetText(kClassKey + L"\\shell\\open\\command", nullptr, command);
    };
    const auto keptNow = [&] {
        std::map<std::wstring, std::wstring> values;
        Snapshot(HKEY_CURRENT_USER, kept, values);
        values[L"mark"] = std::to_wstring(ReadNumber(kUninstallKey, L"PreviousVo4Saved").value_or(99));
        return values;
    };
    holds(L"First", L"\"C:\\First\\first.exe\" \"%1\"");
    ASSERT_EQ(Install(), 0u);
    // What is kept before either takes vo4 over, to start the other from.
    const auto copy = [](const std::wstring& source, const std::wstring& destination) {
        RegDeleteTreeW(HKEY_CURRENT_USER, destination.c_str());
        HKEY from = nullptr, to = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, source.c_str(), 0, KEY_READ, &from), ERROR_SUCCESS);
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, destination.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to,
                                  nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegCopyTreeW(from, nullptr, to), ERROR_SUCCESS);
        RegCloseKey(from);
        RegCloseKey(to);
    };
    ASSERT_EQ(ReadNumber(kUninstallKey, L"PreviousVo4Saved"), 2u);
    copy(kept, aside);
    const auto second = [&] {
        holds(L"Second", L"\"C:\\Second\\second.exe\" \"%1\"");
        SetText(kClassKey, L"secondOnly", L"\u0432\u0442\u043e\u0440\u043e\u0439 \u7b2c\u4e8c");
        const DWORD quad[2] = {0xffffffffu, 7};
        RegSetKeyValueW(HKEY_CURRENT_USER, kClassKey.c_str(), L"big", REG_QWORD, quad, sizeof quad);
        const wchar_t multi[] = L"one\0two\0";
        RegSetKeyValueW(HKEY_CURRENT_USER, (kClassKey + L"\\shell\\edit").c_str(), L"list", REG_MULTI_SZ, multi,
                        sizeof multi);
    };

    second();
    std::map<std::wstring, std::wstring> secondsKey;
    Snapshot(HKEY_CURRENT_USER, kClassKey, secondsKey);
    ASSERT_EQ(wintest::RunAndWatch(L"\"" + exe_ + L"\" /check", true, IDYES).boxes.size(), 2u);
    const std::map<std::wstring, std::wstring> byRepair = keptNow();

    // Back as it was, and the setup instead.
    copy(aside, kept);
    const DWORD whole = 2;
    RegSetKeyValueW(HKEY_CURRENT_USER, kUninstallKey.c_str(), L"PreviousVo4Saved", REG_DWORD, &whole, sizeof whole);
    second();
    ASSERT_EQ(Install(), 0u);
    const std::map<std::wstring, std::wstring> bySetup = keptNow();

    EXPECT_EQ(byRepair, bySetup);
    std::map<std::wstring, std::wstring> expected;
    for (const auto& [name, value] : secondsKey) expected[kept + name.substr(kClassKey.size())] = value;
    expected[L"mark"] = L"2";
    EXPECT_EQ(bySetup, expected);

    Uninstall();
    RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, aside.c_str());
}

TEST_F(Win32Installer, TheStartMenuEntryRunsTheCheckAndGoesWithTheUninstall) {
    wchar_t programs[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs), S_OK);
    const std::wstring entry = std::wstring(programs) + L"\\VO4 Launcher \u2013 check links.lnk";
    ASSERT_EQ(Install(), 0u);
    ASSERT_TRUE(wintest::FileExists(entry));
    // Opened as the Start menu opens it: the installed program's check.
    SHELLEXECUTEINFOW opened{};
    opened.cbSize = sizeof opened;
    opened.fMask = SEE_MASK_NOCLOSEPROCESS;
    opened.lpFile = entry.c_str();
    opened.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExW(&opened));
    wintest::SeenBox seen;
    EXPECT_TRUE(wintest::WatchBoxOfImage(L"VO4Launcher.exe", seen));
    EXPECT_EQ(seen.title, L"VO4 Launcher \u2013 check links");
    EXPECT_NE(seen.text.find(L"This program: " + exe_ + L"\r\n"), std::wstring::npos) << seen.text;
    EXPECT_NE(seen.text.find(L"Links reach this program."), std::wstring::npos) << seen.text;
    if (opened.hProcess != nullptr) {
        WaitForSingleObject(opened.hProcess, 5000);
        CloseHandle(opened.hProcess);
    }
    Uninstall();
    EXPECT_FALSE(wintest::FileExists(entry));
}

TEST_F(Win32Installer, Vo4TakenOverByAnotherProgramStaysAfterTheUninstall) {
    ASSERT_EQ(Install(), 0u);
    const std::wstring other = L"\"C:\\Other Launcher\\other.exe\" \"%1\"";
    RegSetKeyValueW(HKEY_CURRENT_USER, (kClassKey + L"\\shell\\open\\command").c_str(), nullptr, REG_SZ, other.c_str(),
                    static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t)));
    Uninstall();
    EXPECT_FALSE(wintest::FileExists(exe_));
    EXPECT_FALSE(KeyExists(kUninstallKey));
    EXPECT_EQ(ReadText(kClassKey + L"\\shell\\open\\command", nullptr), other);
    RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
}

TEST_F(Win32Installer, AnotherFolderWithDIsWhereItGoesAndWhereTheUpgradeGoes) {
    const std::wstring elsewhere = LocalAppData() + L"\\VO4 Launcher Test Folder";
    ASSERT_EQ(Install(L"/S /D=" + elsewhere), 0u);
    EXPECT_TRUE(wintest::FileExists(elsewhere + L"\\VO4Launcher.exe"));
    EXPECT_FALSE(wintest::FileExists(exe_));
    EXPECT_EQ(ReadText(kUninstallKey, L"InstallLocation"), elsewhere);
    EXPECT_EQ(ReadText(kClassKey + L"\\shell\\open\\command", nullptr),
              L"\"" + elsewhere + L"\\VO4Launcher.exe\" \"%1\"");
    // No /D= this time: the upgrade finds the earlier folder.
    ASSERT_EQ(Install(), 0u);
    EXPECT_EQ(ReadText(kUninstallKey, L"InstallLocation"), elsewhere);
    EXPECT_FALSE(wintest::FileExists(exe_));
    // A move with /D= leaves no copy behind.
    ASSERT_EQ(Install(L"/S /D=" + folder_), 0u);
    EXPECT_TRUE(wintest::FileExists(exe_));
    EXPECT_FALSE(wintest::FileExists(elsewhere + L"\\VO4Launcher.exe"));
    EXPECT_FALSE(wintest::FileExists(elsewhere));
    EXPECT_EQ(EntriesNamed(L"VO4 Launcher"), 1);
}

TEST_F(Win32Installer, CarriesItsOwnVersionResourceAndTheProgramsIcon) {
    const wintest::VersionResource version(setup_);
    ASSERT_TRUE(version.Found());
    EXPECT_EQ(version.String(L"FileVersion"), L"1.00");
    EXPECT_EQ(version.String(L"ProductVersion"), L"1.00");
    EXPECT_EQ(version.Fixed().dwFileVersionMS, 0x00010000u);

    const std::vector<std::string> icon = wintest::IconImagesOf(setup_);
    EXPECT_EQ(icon.size(), 4u);
    EXPECT_EQ(icon, wintest::IconImagesOf(wintest::WindowsPath(LAUNCHER)));
}

}  // namespace
