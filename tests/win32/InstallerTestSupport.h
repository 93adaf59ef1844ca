// The installer's tests' shared pieces: its keys, what is read of the
// registry and the disk, and the fixtures that install and uninstall it in
// the tests' own prefix.
#pragma once

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "win32/WinTestSupport.h"

namespace installertest {

using Args = std::vector<std::wstring>;

inline const std::wstring kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VO4Launcher";
inline const std::wstring kClassKey = L"Software\\Classes\\vo4";
inline const std::wstring kSettingsKey = L"Software\\VB and VBA Program Settings\\VO4Launcher";
// The names Windows shows, and our place among the default apps.
inline const std::wstring kApplicationKey = L"Software\\Classes\\Applications\\VO4Launcher.exe";
inline const std::wstring kProgIdKey = L"Software\\Classes\\VO4Launcher.vo4";
inline const std::wstring kAppKey = L"Software\\VO4Launcher";
inline const std::wstring kRegisteredKey = L"Software\\RegisteredApplications";
inline const std::wstring kOurKeys[] = {kClassKey, kUninstallKey, kApplicationKey, kProgIdKey, kAppKey};

inline std::optional<std::wstring> ReadText(const std::wstring& key, const wchar_t* name) {
    wchar_t value[2048] = {};
    DWORD bytes = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

inline std::optional<DWORD> ReadNumber(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0, bytes = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

// A text value the registry must hold (name nullptr: the key's default).
struct RegistryText {
    std::wstring key;
    const wchar_t* name;
    std::wstring value;
};

template <size_t N>
void ExpectTexts(const RegistryText (&texts)[N]) {
    for (const RegistryText& t : texts) {
        EXPECT_EQ(ReadText(t.key, t.name).value_or(L"<missing>"), t.value) << t.key << L" " << (t.name ? t.name : L"");
    }
}

inline bool KeyExists(const std::wstring& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

using wintest::Snapshot;

// The installed programs' entries whose display name is ours.
inline int EntriesNamed(const std::wstring& displayName) {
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

inline std::wstring LocalAppData() {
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
    // wait until its work is done. Its journal is the last thing it removes,
    // after the folders it made.
    void Uninstall() {
        const std::optional<std::wstring> quiet = ReadText(kUninstallKey, L"QuietUninstallString");
        if (!quiet) return;
        const std::wstring uninstaller =
            ReadText(kUninstallKey, L"InstallLocation").value_or(folder_) + L"\\VO4Launcher-uninstall.exe";
        const std::wstring journal = LocalAppData() + L"\\VO4Launcher-setup.journal";
        wintest::RunAndWatch(*quiet);
        for (int i = 0;
             i < 3000 && (KeyExists(kUninstallKey) || wintest::FileExists(uninstaller) || wintest::FileExists(journal));
             ++i) {
            Sleep(20);
        }
    }
};

// Runs a command line and waits, two minutes at most, until it and every
// process it started have ended (the uninstaller goes on from a copy of
// itself); its own exit status.
inline DWORD RunToTheEnd(const std::wstring& commandLine) {
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process)) {
        CloseHandle(job);
        return ~0u;
    }
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, 120000);
    DWORD status = ~0u;
    GetExitCodeProcess(process.hProcess, &status);
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION counted{};
    for (int i = 0; i < 12000; ++i) {
        if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &counted, sizeof counted, nullptr) ||
            counted.ActiveProcesses == 0)
            break;
        Sleep(10);
    }
    CloseHandle(job);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

// Everything under a folder, removed.
inline void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

// A file's bytes, as a hash (FNV-1a); 0 for a folder or what cannot be read.
inline ULONGLONG HashOf(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    ULONGLONG hash = 14695981039346656037ull;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got; ++i) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    CloseHandle(file);
    return hash;
}

// Every file and folder under a folder, with its bytes' hash, for
// before-and-after.
inline void ListTree(const std::wstring& path, std::map<std::wstring, ULONGLONG>& out) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring child = path + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[child] = 0;
            ListTree(child, out);
        } else {
            out[child] = HashOf(child);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

inline void WriteText(const std::wstring& path, const char* text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
}

inline void SetText(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// A file held open without sharing delete, as Windows holds a running
// program's file.
class HeldFile {
public:
    explicit HeldFile(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// The registry the installer may touch, less its own keys and value:
// whatever else changes there (a rollback copy left behind included) is a
// fault.
inline std::map<std::wstring, std::wstring> ForeignRegistry() {
    std::map<std::wstring, std::wstring> all, foreign;
    for (const std::wstring& key :
         {std::wstring(L"Software\\Classes"), std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"),
          kSettingsKey, kRegisteredKey, std::wstring(L"Software\\VO4Launcher-setup-rollback")})
        Snapshot(HKEY_CURRENT_USER, key, all);
    for (const auto& [name, value] : all) {
        bool ours = name == kRegisteredKey + L"\\VO4Launcher";
        for (const std::wstring& key : kOurKeys) ours = ours || name.rfind(key + L"\\", 0) == 0;
        if (!ours) foreign[name] = value;
    }
    return foreign;
}

class Win32InstallerUnderStress : public Win32Installer {
protected:
    const std::wstring root_ = LocalAppData() + L"\\VO4 installer tests";
    std::map<std::wstring, std::wstring> foreignBefore_;

    void SetUp() override {
        Win32Installer::SetUp();
        for (const std::wstring& key : kOurKeys) RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        RemoveTree(root_);
        RemoveTree(folder_);
        CreateDirectoryW(root_.c_str(), nullptr);
        foreignBefore_ = ForeignRegistry();
    }
    void TearDown() override {
        // Nothing outside our own keys changed, whatever the case did.
        EXPECT_EQ(ForeignRegistry(), foreignBefore_);
        Win32Installer::TearDown();
        for (const std::wstring& key : kOurKeys) RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        RemoveTree(root_);
        RemoveTree(folder_);
    }
    // The uninstaller in place (NSIS's _?=), so that its own status comes back.
    static DWORD UninstallInPlace(const std::wstring& folder) {
        return wintest::RunAndWatch(L"\"" + folder + L"\\VO4Launcher-uninstall.exe\" /S _?=" + folder).exitCode;
    }
    static bool NothingRegistered() {
        for (const std::wstring& key : kOurKeys)
            if (KeyExists(key)) return false;
        return !ReadText(kRegisteredKey, L"VO4Launcher").has_value();
    }
};

}  // namespace installertest
