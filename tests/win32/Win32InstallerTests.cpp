// The installer under Wine, in the tests' own prefix: installed silently,
// read back from the registry and the disk, the registered command run the
// way the shell runs it, upgraded, and uninstalled.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <map>
#include <optional>

#include "win32/WinTestSupport.h"

namespace {

using Args = std::vector<std::wstring>;

const std::wstring kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VO4Launcher";
const std::wstring kClassKey = L"Software\\Classes\\vo4";
const std::wstring kSettingsKey = L"Software\\VB and VBA Program Settings\\VO4Launcher";

std::optional<std::wstring> ReadText(const std::wstring& key, const wchar_t* name) {
    wchar_t value[2048] = {};
    DWORD bytes = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

std::optional<DWORD> ReadNumber(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0, bytes = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

bool KeyExists(const std::wstring& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

// Every value under a key and its subkeys, for comparing before and after.
void Snapshot(HKEY root, const std::wstring& path, std::map<std::wstring, std::wstring>& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0;
        BYTE data[4096];
        DWORD dataLength = sizeof data;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS) break;
        out[path + L"\\" + name] =
            std::to_wstring(type) + L":" + std::wstring(reinterpret_cast<wchar_t*>(data), dataLength / sizeof(wchar_t));
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        Snapshot(root, path + L"\\" + name, out);
    }
    RegCloseKey(key);
}

// The installed programs' entries whose display name is ours.
int EntriesNamed(const std::wstring& displayName) {
    const std::wstring uninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, uninstall.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    int count = 0;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        count += ReadText(uninstall + L"\\" + name, L"DisplayName") == displayName;
    }
    RegCloseKey(key);
    return count;
}

std::wstring LocalAppData() {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

class Win32Installer : public testing::Test {
protected:
    const std::wstring setup_ = wintest::WindowsPath(SETUP);
    const std::wstring game_ = wintest::WindowsPath(GAME_STANDIN);
    const std::wstring folder_ = LocalAppData() + L"\\Programs\\VO4Launcher";
    const std::wstring exe_ = folder_ + L"\\VO4Launcher.exe";

    void SetUp() override { Uninstall(); }
    void TearDown() override { Uninstall(); }

    DWORD Install(const std::wstring& options = L"/S") {
        return wintest::RunAndWatch(L"\"" + setup_ + L"\" " + options).exitCode;
    }
    // The uninstaller runs on from a copy of itself in the temporary folder:
    // wait until its work is done.
    void Uninstall() {
        const std::optional<std::wstring> quiet = ReadText(kUninstallKey, L"QuietUninstallString");
        if (!quiet) return;
        const std::wstring uninstaller =
            ReadText(kUninstallKey, L"InstallLocation").value_or(folder_) + L"\\VO4Launcher-uninstall.exe";
        wintest::RunAndWatch(*quiet);
        for (int i = 0; i < 1000 && (KeyExists(kUninstallKey) || wintest::FileExists(uninstaller)); ++i) {
            Sleep(20);
        }
        Sleep(200);
    }
};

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
    const struct {
        std::wstring key;
        const wchar_t* name;
        std::wstring value;
    } texts[] = {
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
    for (const auto& t : texts) {
        EXPECT_EQ(ReadText(t.key, t.name).value_or(L"<missing>"), t.value) << t.key << L" " << (t.name ? t.name : L"");
    }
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
