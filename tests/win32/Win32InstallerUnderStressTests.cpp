// The installer under stress: folders it must refuse, another program's
// vo4 handler kept and given back, upgrades and downgrades, a full disk, two
// setups at once, a running launcher, the same folder written another way;
// and the interactive setup and uninstaller, driven through their pages
// from outside as a player's clicks drive them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "win32/InstallerTestSupport.h"
#include "win32/WinTestSupport.h"

namespace {

using namespace installertest;

TEST_F(Win32InstallerUnderStress, AFolderItCannotUseFailsWithStatusTwoAndRegistersNothing) {
    const std::wstring file = root_ + L"\\a file";
    WriteText(file, "the player's");
    const std::wstring foreign = root_ + L"\\Other Program";
    CreateDirectoryW(foreign.c_str(), nullptr);
    WriteText(foreign + L"\\uninstall.exe", "another program's uninstaller");
    WriteText(foreign + L"\\data.txt", "its data");
    const std::wstring cases[] = {
        file,                                      // a file, not a folder
        file + L"\\below a file",                  // a folder that cannot be made
        L"C:\\",                                   // a drive root
        foreign,                                   // not empty, and not ours
        root_ + L"\\" + std::wstring(190, L'x'),   // too long a name
        root_ + L"\\" + std::wstring(1100, L'y'),  // longer than the installer's strings
        L"\\\\localhost\\c$\\Games\\VO4",          // a network path: the setup installs to a drive
    };
    std::map<std::wstring, ULONGLONG> before, after;
    ListTree(root_, before);
    for (const std::wstring& target : cases) {
        SCOPED_TRACE(testing::PrintToString(target.substr(0, 120)));
        EXPECT_EQ(Install(L"/S /D=" + target), 2u);
        EXPECT_TRUE(NothingRegistered());
        EXPECT_FALSE(wintest::FileExists(exe_));
        EXPECT_FALSE(wintest::FileExists(folder_));
    }
    ListTree(root_, after);
    EXPECT_EQ(after, before);
}

TEST_F(Win32InstallerUnderStress, ARunningLauncherIsWaitedForThenTheInstallFailsWhole) {
    ASSERT_EQ(Install(), 0u);
    std::map<std::wstring, std::wstring> entryBefore, entryAfter;
    Snapshot(HKEY_CURRENT_USER, kUninstallKey, entryBefore);
    {
        HeldFile running(exe_);
        ASSERT_TRUE(running.held());
        EXPECT_EQ(Install(), 2u);
    }
    Snapshot(HKEY_CURRENT_USER, kUninstallKey, entryAfter);
    EXPECT_EQ(entryAfter, entryBefore);
    EXPECT_TRUE(wintest::FileExists(exe_));
    EXPECT_FALSE(wintest::FileExists(exe_ + L".new"));
    // One that ends within the wait is no obstacle.
    HeldFile briefly(exe_);
    std::thread release([&] {
        Sleep(1000);
        briefly.Release();
    });
    EXPECT_EQ(Install(), 0u);
    release.join();
}

TEST_F(Win32InstallerUnderStress, TakesOverAnotherProgramsVo4AndGivesItBackAsItWas) {
    SetText(kClassKey, nullptr, L"URL:Other Launcher");
    SetText(kClassKey, L"URL Protocol", L"");
    SetText(kClassKey, L"Extra", L"the other program's");
    SetText(kClassKey + L"\\DefaultIcon", nullptr, L"C:\\Other\\other.exe,1");
    SetText(kClassKey + L"\\shell\\open\\command", nullptr, L"\"C:\\Other\\other.exe\" \"%1\"");
    SetText(kClassKey + L"\\shell\\edit\\command", nullptr, L"\"C:\\Other\\edit.exe\" \"%1\"");
    std::map<std::wstring, std::wstring> before, after;
    Snapshot(HKEY_CURRENT_USER, kClassKey, before);

    ASSERT_EQ(Install(), 0u);
    EXPECT_EQ(ReadText(kClassKey + L"\\shell\\open\\command", nullptr), L"\"" + exe_ + L"\" \"%1\"");
    const std::wstring kept = kUninstallKey + L"\\PreviousVo4\\shell\\open\\command";
    EXPECT_EQ(ReadText(kept, nullptr), L"\"C:\\Other\\other.exe\" \"%1\"");
    // An upgrade keeps what was kept, and keeps nothing of ours.
    ASSERT_EQ(Install(), 0u);
    EXPECT_EQ(ReadText(kept, nullptr), L"\"C:\\Other\\other.exe\" \"%1\"");

    Uninstall();
    Snapshot(HKEY_CURRENT_USER, kClassKey, after);
    EXPECT_EQ(after, before);

    // Without another program's before us, the key goes with what we wrote,
    // and a verb added since stays.
    RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
    ASSERT_EQ(Install(), 0u);
    SetText(kClassKey + L"\\shell\\print\\command", nullptr, L"\"C:\\Other\\print.exe\" \"%1\"");
    Uninstall();
    EXPECT_EQ(ReadText(kClassKey + L"\\shell\\print\\command", nullptr), L"\"C:\\Other\\print.exe\" \"%1\"");
    EXPECT_FALSE(ReadText(kClassKey + L"\\shell\\open\\command", nullptr).has_value());
    EXPECT_FALSE(ReadText(kClassKey, L"URL Protocol").has_value());
}

// A run cut while it copied another program's vo4 key leaves a part of it,
// marked as under way; the live key is still the other program's, whole.
// The next run keeps that whole key, and the uninstall gives back exactly it.
TEST_F(Win32InstallerUnderStress, AKeptKeyCutShortIsCopiedAgainWholeAndThatComesBack) {
    SetText(kClassKey, nullptr, L"URL:Other Launcher");
    SetText(kClassKey, L"URL Protocol", L"");
    SetText(kClassKey + L"\\shell\\open\\command", nullptr, L"\"C:\\Other\\other.exe\" \"%1\"");
    SetText(kClassKey + L"\\shell\\edit\\command", nullptr, L"\"C:\\Other\\edit.exe\" \"%1\"");
    std::map<std::wstring, std::wstring> before, after;
    Snapshot(HKEY_CURRENT_USER, kClassKey, before);
    SetText(kUninstallKey + L"\\PreviousVo4", nullptr, L"URL:Other Launcher");
    SetText(kUninstallKey + L"\\PreviousVo4\\shell\\edit", nullptr, L"");
    const DWORD copying = 0;
    RegSetKeyValueW(HKEY_CURRENT_USER, kUninstallKey.c_str(), L"PreviousVo4Saved", REG_DWORD, &copying, sizeof copying);

    ASSERT_EQ(Install(), 0u);
    EXPECT_EQ(ReadNumber(kUninstallKey, L"PreviousVo4Saved"), 2u);
    std::map<std::wstring, std::wstring> kept;
    Snapshot(HKEY_CURRENT_USER, kUninstallKey + L"\\PreviousVo4", kept);
    EXPECT_EQ(kept.size(), before.size());
    Uninstall();
    Snapshot(HKEY_CURRENT_USER, kClassKey, after);
    EXPECT_EQ(after, before);
    RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
}

// What a fresh install cut off while it wrote its files leaves: our own
// files, without the marker that is swapped in last. The next run takes the
// folder as ours; a file of the player's of one of our names does not count.
TEST_F(Win32InstallerUnderStress, AFolderHoldingOnlyOurFilesOfACutRunIsOurs) {
    const std::wstring launcher = wintest::WindowsPath(LAUNCHER);
    for (const std::wstring& left : {std::wstring(L"VO4Launcher.exe.new"), std::wstring(L"VO4Launcher.exe")}) {
        SCOPED_TRACE(testing::PrintToString(left));
        SHCreateDirectoryExW(nullptr, folder_.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(launcher.c_str(), (folder_ + L"\\" + left).c_str(), FALSE));
        ASSERT_EQ(Install(), 0u);
        EXPECT_TRUE(wintest::FileExists(exe_));
        EXPECT_FALSE(wintest::FileExists(exe_ + L".new"));
        Uninstall();
        EXPECT_FALSE(wintest::FileExists(exe_));
        RemoveTree(folder_);
    }
    SHCreateDirectoryExW(nullptr, folder_.c_str(), nullptr);
    WriteText(folder_ + L"\\VO4Launcher.exe.new", "the player's");
    EXPECT_EQ(Install(), 2u);
    EXPECT_TRUE(NothingRegistered());
    RemoveTree(folder_);
}

TEST_F(Win32InstallerUnderStress, AnEmptyFolderOfThePlayersIsUsedAndLeftBehind) {
    const std::wstring own = root_ + L"\\Empty";
    CreateDirectoryW(own.c_str(), nullptr);
    ASSERT_EQ(Install(L"/S /D=" + own), 0u);
    EXPECT_TRUE(wintest::FileExists(own + L"\\VO4Launcher.exe"));
    Uninstall();
    // Only the files it installed are gone; the folder was the player's.
    EXPECT_FALSE(wintest::FileExists(own + L"\\VO4Launcher.exe"));
    EXPECT_FALSE(wintest::FileExists(own + L"\\VO4Launcher-uninstall.exe"));
    EXPECT_FALSE(wintest::FileExists(own + L"\\VO4Launcher.install"));
    EXPECT_TRUE(wintest::FileExists(own));
    EXPECT_TRUE(NothingRegistered());

    // Parents the install made go with the uninstall; the first that was
    // there stays.
    ASSERT_EQ(Install(L"/S /D=" + root_ + L"\\Made Parent\\Deeper"), 0u);
    Uninstall();
    EXPECT_FALSE(wintest::FileExists(root_ + L"\\Made Parent"));
    EXPECT_TRUE(wintest::FileExists(root_));
}

TEST_F(Win32InstallerUnderStress, TheFolderIsNormalisedOnceSoTheUninstallFindsItsOwnRegistration) {
    const std::wstring plain = root_ + L"\\Launcher";
    std::wstring slashed = plain;
    for (wchar_t& c : slashed) c = c == L'\\' ? L'/' : c;
    const std::wstring cases[] = {
        root_ + L"\\.\\sub\\..\\Launcher",
        root_ + L"\\\\Launcher\\",
        slashed,
    };
    for (const std::wstring& written : cases) {
        SCOPED_TRACE(testing::PrintToString(written));
        ASSERT_EQ(Install(L"/S /D=" + written), 0u);
        EXPECT_EQ(ReadText(kUninstallKey, L"InstallLocation"), plain);
        EXPECT_EQ(ReadText(kClassKey + L"\\shell\\open\\command", nullptr),
                  L"\"" + plain + L"\\VO4Launcher.exe\" \"%1\"");
        Uninstall();
        EXPECT_TRUE(NothingRegistered());
        EXPECT_FALSE(wintest::FileExists(plain));
    }
}

TEST_F(Win32InstallerUnderStress, AMovedInstallUninstallsAndABackupCopyTouchesNothing) {
    const std::wstring first = root_ + L"\\First", moved = root_ + L"\\Moved", backup = root_ + L"\\Backup";
    ASSERT_EQ(Install(L"/S /D=" + first), 0u);
    // A backup copy of the uninstaller, the install still in place.
    CreateDirectoryW(backup.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((first + L"\\VO4Launcher-uninstall.exe").c_str(),
                          (backup + L"\\VO4Launcher-uninstall.exe").c_str(), FALSE));
    EXPECT_EQ(UninstallInPlace(backup), 2u);
    EXPECT_EQ(ReadText(kUninstallKey, L"InstallLocation"), first);
    EXPECT_TRUE(wintest::FileExists(first + L"\\VO4Launcher.exe"));
    EXPECT_EQ(ReadText(kClassKey + L"\\shell\\open\\command", nullptr), L"\"" + first + L"\\VO4Launcher.exe\" \"%1\"");

    // The player moved the folder: its uninstaller cleans the entry and the
    // registration that point at the old place.
    ASSERT_TRUE(MoveFileW(first.c_str(), moved.c_str()));
    EXPECT_EQ(UninstallInPlace(moved), 0u);
    EXPECT_TRUE(NothingRegistered());
    EXPECT_FALSE(wintest::FileExists(moved + L"\\VO4Launcher.exe"));
}

TEST_F(Win32InstallerUnderStress, AnUninstallThatCannotFinishKeepsTheEntryAndSaysSo) {
    ASSERT_EQ(Install(), 0u);
    {
        HeldFile running(exe_);
        EXPECT_EQ(UninstallInPlace(folder_), 2u);
        EXPECT_TRUE(KeyExists(kUninstallKey));
        EXPECT_TRUE(KeyExists(kClassKey));
        EXPECT_TRUE(wintest::FileExists(exe_));
    }
    Uninstall();
    EXPECT_TRUE(NothingRegistered());
}

TEST_F(Win32InstallerUnderStress, EstimatedSizeCountsOurFilesOnly) {
    ASSERT_EQ(Install(), 0u);
    const DWORD ours = ReadNumber(kUninstallKey, L"EstimatedSize").value_or(0);
    EXPECT_GT(ours, 200u);
    EXPECT_LT(ours, 1000u);
    // A 5 GiB file of the player's in the folder (sparse, so it costs nothing).
    const std::wstring big = folder_ + L"\\recording.bin";
    HANDLE file = CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 5LL << 30;
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
    ASSERT_EQ(Install(), 0u);
    EXPECT_EQ(ReadNumber(kUninstallKey, L"EstimatedSize").value_or(0), ours);
    Uninstall();
    // Not ours: it stays, and so does the folder that holds it.
    EXPECT_TRUE(wintest::FileExists(big));
    DeleteFileW(big.c_str());
}

TEST_F(Win32InstallerUnderStress, ADowngradeUnderSilentModeProceedsAndSaysSoInItsStatus) {
    ASSERT_EQ(wintest::RunAndWatch(L"\"" + wintest::WindowsPath(NEWER_SETUP) + L"\" /S").exitCode, 0u);
    EXPECT_EQ(ReadText(kUninstallKey, L"DisplayVersion"), L"9.99");
    EXPECT_EQ(Install(), 3u);
    EXPECT_EQ(ReadText(kUninstallKey, L"DisplayVersion"), L"1.00");
    EXPECT_TRUE(wintest::FileExists(exe_));
}

// The same folder however it is written: through its long-path prefix, its
// short name, or another drive letter (Wine's Z: is the host's root). Each
// is an upgrade in place, never a move that deletes what it just wrote.
std::wstring ThroughDriveZ(const std::wstring& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return L"";
    char* name = unixName(path.c_str());
    if (name == nullptr) return L"";
    std::wstring z = L"Z:";
    for (const char* c = name; *c != 0; ++c) z += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    HeapFree(GetProcessHeap(), 0, name);
    // The prefix's own name for drive C: holds a colon, which no Windows
    // name may; its target does not.
    const std::wstring link = L"\\dosdevices\\c:\\";
    const size_t drive = z.find(link);
    if (drive != std::wstring::npos) z.replace(drive, link.size(), L"\\drive_c\\");
    return z;
}

TEST_F(Win32InstallerUnderStress, TheSameFolderWrittenAnotherWayIsAnUpgradeInPlace) {
    const std::wstring folder = root_ + L"\\Same Folder";
    ASSERT_EQ(Install(L"/S /D=" + folder), 0u);
    wchar_t shortName[MAX_PATH] = {};
    GetShortPathNameW(folder.c_str(), shortName, MAX_PATH);
    const std::wstring spellings[] = {L"\\\\?\\" + folder, shortName, ThroughDriveZ(folder), folder + L"\\.\\"};
    for (const std::wstring& spelling : spellings) {
        if (spelling.empty()) continue;
        SCOPED_TRACE(testing::PrintToString(spelling));
        EXPECT_EQ(Install(L"/S /D=" + spelling), 0u);
        EXPECT_TRUE(wintest::FileExists(folder + L"\\VO4Launcher.exe"));
        EXPECT_TRUE(wintest::FileExists(folder + L"\\VO4Launcher-uninstall.exe"));
        EXPECT_TRUE(wintest::FileExists(folder + L"\\VO4Launcher.install"));
        EXPECT_EQ(EntriesNamed(L"VO4 Launcher"), 1);
        // The registered command starts a program that is there.
        std::wstring command = ReadText(kClassKey + L"\\shell\\open\\command", nullptr).value_or(L"");
        ASSERT_GT(command.size(), 1u);
        EXPECT_TRUE(wintest::FileExists(command.substr(1, command.find(L'"', 1) - 1)))
            << testing::PrintToString(command);
    }
    Uninstall();
    EXPECT_TRUE(NothingRegistered());
    EXPECT_FALSE(wintest::FileExists(folder));
}

// An install of the first releases: the program and their uninstall.exe
// (which carries the setup's version resource), its entry written by hand.
void FirstReleaseInstall(const std::wstring& folder, const std::wstring& entryLocation, const std::wstring& setup,
                         const std::wstring& launcher) {
    CreateDirectoryW(folder.c_str(), nullptr);
    CopyFileW(launcher.c_str(), (folder + L"\\VO4Launcher.exe").c_str(), FALSE);
    CopyFileW(setup.c_str(), (folder + L"\\uninstall.exe").c_str(), FALSE);
    SetText(kUninstallKey, L"DisplayName", L"VO4 Launcher");
    SetText(kUninstallKey, L"DisplayVersion", L"1.00");
    SetText(kUninstallKey, L"InstallLocation", entryLocation);
    SetText(kUninstallKey, L"UninstallString", L"\"" + entryLocation + L"\\uninstall.exe\"");
    SetText(kClassKey + L"\\shell\\open\\command", nullptr, L"\"" + entryLocation + L"\\VO4Launcher.exe\" \"%1\"");
}

TEST_F(Win32InstallerUnderStress, AFirstReleaseInstallUpgradesWhateverItsEntrySpelling) {
    const std::wstring launcher = wintest::WindowsPath(LAUNCHER);
    const std::wstring folder = root_ + L"\\First";
    const std::wstring entries[] = {root_ + L"\\\\First", root_ + L"\\.\\First", folder};
    for (const std::wstring& entry : entries) {
        SCOPED_TRACE(testing::PrintToString(entry));
        FirstReleaseInstall(folder, entry, setup_, launcher);
        ASSERT_EQ(Install(), 0u);
        EXPECT_EQ(ReadText(kUninstallKey, L"InstallLocation"), folder);
        EXPECT_TRUE(wintest::FileExists(folder + L"\\VO4Launcher.install"));
        // Their uninstaller is ours by its version resource, and goes.
        EXPECT_FALSE(wintest::FileExists(folder + L"\\uninstall.exe"));
        Uninstall();
        EXPECT_TRUE(NothingRegistered());
        EXPECT_FALSE(wintest::FileExists(folder));
    }
}

TEST_F(Win32InstallerUnderStress, OnlyOurFilesGoAndOnlyFromAFolderThatIsOurs) {
    // A file of the player's named uninstall.exe, in our own folder.
    const std::wstring folder = root_ + L"\\Ours";
    ASSERT_EQ(Install(L"/S /D=" + folder), 0u);
    WriteText(folder + L"\\uninstall.exe", "the player's own");
    ASSERT_EQ(Install(L"/S /D=" + folder), 0u);
    EXPECT_TRUE(wintest::FileExists(folder + L"\\uninstall.exe"));
    Uninstall();
    EXPECT_TRUE(wintest::FileExists(folder + L"\\uninstall.exe"));
    EXPECT_FALSE(wintest::FileExists(folder + L"\\VO4Launcher.exe"));

    // The player's empty folder, its marker deleted by hand: the uninstall
    // takes that for "not made by us" and leaves the folder.
    const std::wstring own = root_ + L"\\Players";
    CreateDirectoryW(own.c_str(), nullptr);
    ASSERT_EQ(Install(L"/S /D=" + own), 0u);
    ASSERT_TRUE(DeleteFileW((own + L"\\VO4Launcher.install").c_str()));
    Uninstall();
    EXPECT_TRUE(NothingRegistered());
    EXPECT_TRUE(wintest::FileExists(own));

    // An entry edited by hand to name a drive root, or a foreign folder, is
    // no place to delete from.
    const std::wstring foreign = root_ + L"\\Foreign", ours = root_ + L"\\Ours Again";
    CreateDirectoryW(foreign.c_str(), nullptr);
    const std::wstring planted[] = {L"VO4Launcher.exe", L"uninstall.exe", L"VO4Launcher-uninstall.exe"};
    for (const std::wstring& name : planted) {
        WriteText(foreign + L"\\" + name, "not ours");
        WriteText(L"C:\\" + name, "not ours");
    }
    for (const std::wstring& edited : {std::wstring(L"C:\\"), foreign}) {
        SCOPED_TRACE(testing::PrintToString(edited));
        ASSERT_EQ(Install(L"/S /D=" + ours), 0u);
        SetText(kUninstallKey, L"InstallLocation", edited);
        EXPECT_EQ(Install(L"/S /D=" + root_ + L"\\Elsewhere"), 0u);
        for (const std::wstring& name : planted) {
            EXPECT_TRUE(wintest::FileExists(foreign + L"\\" + name)) << testing::PrintToString(name);
            EXPECT_TRUE(wintest::FileExists(L"C:\\" + name)) << testing::PrintToString(name);
        }
        Uninstall();
    }
    for (const std::wstring& name : planted) DeleteFileW((L"C:\\" + name).c_str());
}

// A file's bytes, and bytes written as a file.
std::string BytesOf(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return bytes;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Text as UTF-16 bytes, as the marker holds it.
std::string Utf16(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// A marker is ours only by its own check and the folder it was written for:
// one copied from an install into a folder of the player's, one written by
// hand as the earlier releases wrote theirs, one with a byte more, prove
// nothing, and the setup refuses the folder, changing nothing.
TEST_F(Win32InstallerUnderStress, AMarkerCopiedWrittenByHandOrChangedIsNoProof) {
    // The install stays, so that no new folder can take its folder's number.
    ASSERT_EQ(Install(), 0u);
    const std::string real = BytesOf(folder_ + L"\\VO4Launcher.install");
    const std::wstring players = root_ + L"\\Players Things";
    const std::string byHand =
        "\xff\xfe" + Utf16(L"[VO4Launcher]\r\nVersion=1.00\r\nCreatedFolder=1\r\nMadeFolders=" + players + L"\r\n");
    const struct {
        const char* what;
        std::string marker;
    } cases[] = {{"copied from an install", real}, {"written by hand", byHand}, {"a byte more", real + " "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreateDirectoryW(players.c_str(), nullptr);
        WriteText(players + L"\\save.txt", "the player's own");
        WriteBytes(players + L"\\VO4Launcher.install", c.marker);
        std::map<std::wstring, ULONGLONG> before, after;
        ListTree(players, before);
        EXPECT_EQ(Install(L"/S /D=" + players), 2u);
        ListTree(players, after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(ReadText(kUninstallKey, L"InstallLocation"), folder_);
        EXPECT_EQ(ReadText(kClassKey + L"\\shell\\open\\command", nullptr), L"\"" + exe_ + L"\" \"%1\"");
        RemoveTree(players);
    }
}

// The uninstaller asks the same proof of the marker before it takes the
// folder for one it made: a marker edited to say so is not believed, and the
// player's folder stays.
TEST_F(Win32InstallerUnderStress, AnEditedMarkerMakesNoFolderOursToRemove) {
    const std::wstring players = root_ + L"\\Players Empty";
    CreateDirectoryW(players.c_str(), nullptr);
    ASSERT_EQ(Install(L"/S /D=" + players), 0u);
    const std::wstring marker = players + L"\\VO4Launcher.install";
    std::string bytes = BytesOf(marker);
    const size_t at = bytes.find(Utf16(L"CreatedFolder=0"));
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, Utf16(L"CreatedFolder=1").size(), Utf16(L"CreatedFolder=1"));
    WriteBytes(marker, bytes);
    Uninstall();
    EXPECT_TRUE(NothingRegistered());
    EXPECT_FALSE(wintest::FileExists(players + L"\\VO4Launcher.exe"));
    EXPECT_TRUE(wintest::FileExists(players));
    RemoveTree(players);

    // Unedited, the same marker is believed: a folder the install made goes.
    ASSERT_EQ(Install(L"/S /D=" + players), 0u);
    Uninstall();
    EXPECT_FALSE(wintest::FileExists(players));
}

// Every spelling of a drive's root is that root, an empty one too (the
// small drive, where the tests have it): refused as one.
TEST_F(Win32InstallerUnderStress, ADriveRootIsRefusedHoweverDWritesIt) {
    std::vector<std::wstring> roots = {L"C:\\",   L"C:/",         L"C:\\.", L"C:\\Windows\\..",
                                       L"C:\\\\", L"\\\\?\\C:\\", L"Z:\\"};
    if (GetDiskFreeSpaceExW(L"T:\\", nullptr, nullptr, nullptr)) {
        for (const wchar_t* t : {L"T:\\", L"T:/", L"T:\\."}) roots.push_back(t);
    }
    for (const std::wstring& root : roots) {
        SCOPED_TRACE(testing::PrintToString(root));
        const wintest::Outcome outcome = wintest::RunAndWatch(L"\"" + setup_ + L"\" /D=" + root);
        EXPECT_EQ(outcome.exitCode, 2u);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_NE(outcome.boxes[0].text.find(L"is the root of a drive; choose a folder of its own."),
                  std::wstring::npos)
            << testing::PrintToString(outcome.boxes[0].text);
        EXPECT_EQ(Install(L"/S /D=" + root), 2u);
        EXPECT_TRUE(NothingRegistered());
    }
    EXPECT_FALSE(wintest::FileExists(L"T:\\VO4Launcher.exe"));
    EXPECT_FALSE(wintest::FileExists(L"C:\\VO4Launcher.exe"));
}

TEST_F(Win32InstallerUnderStress, DIsTakenAsWrittenOrRefusedWithAMessage) {
    // Characters Windows refuses in a name, a drive root, a path that is
    // not full: refused, with the reason, and nothing made anywhere.
    const std::wstring refused[] = {
        root_ + L"\\a|b",
        root_ + L"\\VO4?",
        root_ + L"\\x<y>",
        root_ + L"\\star*",
        root_ + L"\\co:lon",
        L"C:\\",
        L"C:",
        L"C:.",
        L"Z:\\",
        L"Games\\VO4",
        L"\\Games\\VO4",
        root_ + L"\\tab\there",
    };
    std::map<std::wstring, ULONGLONG> before, after;
    ListTree(root_, before);
    for (const std::wstring& written : refused) {
        SCOPED_TRACE(testing::PrintToString(written));
        const wintest::Outcome outcome = wintest::RunAndWatch(L"\"" + setup_ + L"\" /D=" + written);
        EXPECT_EQ(outcome.exitCode, 2u);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_NE(outcome.boxes[0].text.find(L"Cannot install into " + written + L": "), std::wstring::npos)
            << testing::PrintToString(outcome.boxes[0].text);
        EXPECT_EQ(Install(L"/S /D=" + written), 2u);
        EXPECT_TRUE(NothingRegistered());
    }
    ListTree(root_, after);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(wintest::FileExists(L"C:\\VO4Launcher.exe"));

    // A folder in quotes, and the whole option in quotes, are taken as meant.
    const std::wstring quoted = root_ + L"\\My VO4";
    for (const std::wstring& options : {L"/S /D=\"" + quoted + L"\"", L"/S \"/D=" + quoted + L"\""}) {
        SCOPED_TRACE(testing::PrintToString(options));
        ASSERT_EQ(Install(options), 0u);
        EXPECT_EQ(ReadText(kUninstallKey, L"InstallLocation"), quoted);
        EXPECT_TRUE(wintest::FileExists(quoted + L"\\VO4Launcher.exe"));
        Uninstall();
        EXPECT_FALSE(wintest::FileExists(quoted));
    }
}

// The user's Local AppData folder, as the shell's settings name it, set to
// VALUE for the scope (or deleted when empty), then put back.
class ScopedLocalAppData {
public:
    explicit ScopedLocalAppData(const std::wstring& value) {
        had_ = ReadRaw(saved_, savedType_);
        Write(value);
    }
    ~ScopedLocalAppData() {
        if (had_) {
            RegSetKeyValueW(HKEY_CURRENT_USER, kFolders, L"Local AppData", savedType_, saved_.c_str(),
                            static_cast<DWORD>((saved_.size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kFolders, L"Local AppData");
        }
    }
    ScopedLocalAppData(const ScopedLocalAppData&) = delete;
    ScopedLocalAppData& operator=(const ScopedLocalAppData&) = delete;

private:
    static constexpr const wchar_t* kFolders =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    static bool ReadRaw(std::wstring& value, DWORD& type) {
        wchar_t data[2048] = {};
        DWORD bytes = sizeof data;
        if (RegGetValueW(HKEY_CURRENT_USER, kFolders, L"Local AppData",
                         RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, data, &bytes) != ERROR_SUCCESS)
            return false;
        value = data;
        return true;
    }
    static void Write(const std::wstring& value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kFolders, L"Local AppData", REG_EXPAND_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    bool had_ = false;
    std::wstring saved_;
    DWORD savedType_ = REG_EXPAND_SZ;
};

TEST_F(Win32InstallerUnderStress, ALocalAppDataThatDoesNotResolveFailsWithAMessage) {
    for (const std::wstring& value :
         {std::wstring(L""), std::wstring(L"Programs"), std::wstring(L"%NOT_SET_ANYWHERE%")}) {
        SCOPED_TRACE(testing::PrintToString(value));
        ScopedLocalAppData broken(value);
        const wintest::Outcome outcome = wintest::RunAndWatch(L"\"" + setup_ + L"\" /S");
        EXPECT_EQ(outcome.exitCode, 2u);
        EXPECT_TRUE(NothingRegistered());
        EXPECT_FALSE(wintest::FileExists(L"C:\\Programs"));
        EXPECT_FALSE(wintest::FileExists(L"Programs\\VO4Launcher"));
        const wintest::Outcome shown = wintest::RunAndWatch(L"\"" + setup_ + L"\"");
        EXPECT_EQ(shown.exitCode, 2u);
        ASSERT_EQ(shown.boxes.size(), 1u);
        EXPECT_NE(shown.boxes[0].text.find(L"Local AppData folder"), std::wstring::npos)
            << testing::PrintToString(shown.boxes[0].text);
    }
}

TEST_F(Win32InstallerUnderStress, AnotherProgramsVo4ComesBackByteForByte) {
    const std::wstring open = kClassKey + L"\\shell\\open\\command";
    auto expand = [](const std::wstring& key, const wchar_t* name, const std::wstring& value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_EXPAND_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    };
    const std::function<void()> keys[] = {
        // Expandable command and icon.
        [&] {
            SetText(kClassKey, nullptr, L"URL:Other");
            SetText(kClassKey, L"URL Protocol", L"");
            expand(open, nullptr, L"\"%ProgramFiles%\\Other\\other.exe\" \"%1\"");
            expand(kClassKey + L"\\DefaultIcon", nullptr, L"%ProgramFiles%\\Other\\other.exe,0");
        },
        // Only an icon.
        [&] { SetText(kClassKey + L"\\DefaultIcon", nullptr, L"C:\\Other\\other.ico"); },
        // A name, URL Protocol and an edit verb, but no open verb.
        [&] {
            SetText(kClassKey, nullptr, L"URL:Other");
            SetText(kClassKey, L"URL Protocol", L"");
            SetText(kClassKey + L"\\shell\\edit\\command", nullptr, L"\"C:\\Other\\edit.exe\" \"%1\"");
        },
        // No name, no URL Protocol, an open command.
        [&] { SetText(open, nullptr, L"\"C:\\Other\\other.exe\" \"%1\""); },
        // A DWORD and binary data beside.
        [&] {
            SetText(open, nullptr, L"\"C:\\Other\\other.exe\" \"%1\"");
            const DWORD flags = 2;
            RegSetKeyValueW(HKEY_CURRENT_USER, kClassKey.c_str(), L"EditFlags", REG_DWORD, &flags, sizeof flags);
            const BYTE blob[] = {0, 1, 2, 0xff};
            RegSetKeyValueW(HKEY_CURRENT_USER, kClassKey.c_str(), L"Blob", REG_BINARY, blob, sizeof blob);
        },
    };
    for (size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(i);
        RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
        keys[i]();
        std::map<std::wstring, std::wstring> before, after;
        Snapshot(HKEY_CURRENT_USER, kClassKey, before);
        ASSERT_EQ(Install(), 0u);
        EXPECT_EQ(ReadText(open, nullptr), L"\"" + exe_ + L"\" \"%1\"");
        ASSERT_EQ(Install(), 0u);  // an upgrade keeps what was kept
        Uninstall();
        Snapshot(HKEY_CURRENT_USER, kClassKey, after);
        EXPECT_EQ(after, before);
    }

    // What an earlier release kept (command, name and icon as values of its
    // entry) still comes back.
    RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
    ASSERT_EQ(Install(), 0u);
    SetText(kUninstallKey, L"PreviousVo4Command", L"\"C:\\Other\\other.exe\" \"%1\"");
    SetText(kUninstallKey, L"PreviousVo4Name", L"URL:Other");
    SetText(kUninstallKey, L"PreviousVo4Icon", L"C:\\Other\\other.exe,0");
    const DWORD saved = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, kUninstallKey.c_str(), L"PreviousVo4Saved", REG_DWORD, &saved, sizeof saved);
    Uninstall();
    EXPECT_EQ(ReadText(open, nullptr), L"\"C:\\Other\\other.exe\" \"%1\"");
    EXPECT_EQ(ReadText(kClassKey, nullptr), L"URL:Other");
    EXPECT_EQ(ReadText(kClassKey + L"\\DefaultIcon", nullptr), L"C:\\Other\\other.exe,0");
    RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
}

TEST_F(Win32InstallerUnderStress, AFailedUpgradeLeavesTheEarlierInstallAsItWas) {
    ASSERT_EQ(wintest::RunAndWatch(L"\"" + wintest::WindowsPath(NEWER_SETUP) + L"\" /S").exitCode, 0u);
    std::map<std::wstring, ULONGLONG> filesBefore, filesAfter;
    std::map<std::wstring, std::wstring> registryBefore, registryAfter;
    ListTree(folder_, filesBefore);
    for (const std::wstring& key : kOurKeys) Snapshot(HKEY_CURRENT_USER, key, registryBefore);
    {
        HeldFile running(exe_);
        ASSERT_TRUE(running.held());
        EXPECT_EQ(Install(), 2u);
    }
    ListTree(folder_, filesAfter);
    for (const std::wstring& key : kOurKeys) Snapshot(HKEY_CURRENT_USER, key, registryAfter);
    EXPECT_EQ(filesAfter, filesBefore);
    EXPECT_EQ(registryAfter, registryBefore);
    EXPECT_EQ(ReadText(kUninstallKey, L"DisplayVersion"), L"9.99");
}

// Drive T: (a 1 MiB tmpfs, see small-drive.sh) filled until only KIB are
// free; the filler goes with the scope.
class FilledDrive {
public:
    explicit FilledDrive(ULONGLONG kib) {
        ULARGE_INTEGER free{};
        if (!GetDiskFreeSpaceExW(L"T:\\", &free, nullptr, nullptr) || free.QuadPart < kib * 1024) return;
        HANDLE file = CreateFileW(kFiller, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        std::vector<char> zeros(4096, 0);
        for (ULONGLONG left = free.QuadPart - kib * 1024; left > 0;) {
            const DWORD chunk = static_cast<DWORD>(left < zeros.size() ? left : zeros.size());
            DWORD written = 0;
            if (!WriteFile(file, zeros.data(), chunk, &written, nullptr) || written == 0) break;
            left -= written;
        }
        CloseHandle(file);
    }
    ~FilledDrive() { DeleteFileW(kFiller); }
    FilledDrive(const FilledDrive&) = delete;
    FilledDrive& operator=(const FilledDrive&) = delete;

private:
    static constexpr const wchar_t* kFiller = L"T:\\filler.bin";
};

TEST_F(Win32InstallerUnderStress, OnAFullDiskNothingIsLeftAndAnUpgradeLeavesTheEarlierInstall) {
    ULARGE_INTEGER total{};
    if (!GetDiskFreeSpaceExW(L"T:\\", nullptr, &total, nullptr) || total.QuadPart > (4u << 20))
        GTEST_SKIP() << "no small drive T: here (mounting its tmpfs needs root)";
    WIN32_FILE_ATTRIBUTE_DATA launcher{};
    ASSERT_TRUE(GetFileAttributesExW(wintest::WindowsPath(LAUNCHER).c_str(), GetFileExInfoStandard, &launcher));
    const ULONGLONG programKiB = launcher.nFileSizeLow / 1024;
    // Room for part of the program; for the program but not the uninstaller.
    for (const ULONGLONG freeKiB : {ULONGLONG{64}, programKiB + 48}) {
        SCOPED_TRACE(freeKiB);
        FilledDrive full(freeKiB);
        std::map<std::wstring, ULONGLONG> before, after;
        ListTree(L"T:", before);
        // Folders the run would make, a parent included.
        EXPECT_EQ(Install(L"/S /D=T:\\New Parent\\Deeper"), 2u);
        ListTree(L"T:", after);
        EXPECT_EQ(after, before);
        EXPECT_TRUE(NothingRegistered());
    }

    // An upgrade that cannot write its files leaves the earlier install's
    // bytes and registry as they were.
    ASSERT_EQ(Install(L"/S /D=T:\\VO4"), 0u);
    std::map<std::wstring, ULONGLONG> filesBefore, filesAfter;
    std::map<std::wstring, std::wstring> registryBefore, registryAfter;
    ListTree(L"T:\\VO4", filesBefore);
    for (const std::wstring& key : kOurKeys) Snapshot(HKEY_CURRENT_USER, key, registryBefore);
    for (const ULONGLONG freeKiB : {ULONGLONG{64}, programKiB + 48}) {
        SCOPED_TRACE(freeKiB);
        FilledDrive full(freeKiB);
        EXPECT_EQ(Install(), 2u);
        ListTree(L"T:\\VO4", filesAfter);
        EXPECT_EQ(filesAfter, filesBefore);
        registryAfter.clear();
        for (const std::wstring& key : kOurKeys) Snapshot(HKEY_CURRENT_USER, key, registryAfter);
        EXPECT_EQ(registryAfter, registryBefore);
        filesAfter.clear();
    }
    Uninstall();
    EXPECT_FALSE(wintest::FileExists(L"T:\\VO4"));
}

// A journal that a full disk will not take: the run stops with 2 before its
// first change, leaves no file of its own where the journal goes, and a
// file there before (a journal cut short) stays byte for byte.
TEST_F(Win32InstallerUnderStress, AJournalAFullDiskWillNotTakeLeavesNoFileAndKeepsTheOneBefore) {
    ULARGE_INTEGER total{};
    if (!GetDiskFreeSpaceExW(L"T:\\", nullptr, &total, nullptr) || total.QuadPart > (4u << 20))
        GTEST_SKIP() << "no small drive T: here (mounting its tmpfs needs root)";
    const std::wstring local = L"T:\\Local", journal = local + L"\\VO4Launcher-setup.journal";
    const std::wstring elsewhere = root_ + L"\\VO4";
    CreateDirectoryW(local.c_str(), nullptr);
    {
        ScopedLocalAppData onTheFullDrive(local);
        for (const bool fileBefore : {false, true}) {
            SCOPED_TRACE(fileBefore);
            if (fileBefore) WriteText(journal, "[Run]\r\nKind=install\r\n");
            std::map<std::wstring, ULONGLONG> before, after;
            {
                FilledDrive full(0);
                ListTree(local, before);
                EXPECT_EQ(Install(L"/S /D=" + elsewhere), 2u);
                ListTree(local, after);
            }
            EXPECT_EQ(after, before);
            EXPECT_FALSE(wintest::FileExists(elsewhere));
            EXPECT_TRUE(NothingRegistered());
        }
    }
    DeleteFileW(journal.c_str());
    RemoveDirectoryW(local.c_str());
}

TEST_F(Win32InstallerUnderStress, RunInPlaceTheUninstallerStaysWithItsMarkerAndALaterRunEndsIt) {
    ASSERT_EQ(Install(), 0u);
    EXPECT_EQ(UninstallInPlace(folder_), 0u);
    EXPECT_TRUE(NothingRegistered());
    EXPECT_FALSE(wintest::FileExists(exe_));
    // It cannot delete itself while it runs; its marker stays with it.
    EXPECT_TRUE(wintest::FileExists(folder_ + L"\\VO4Launcher-uninstall.exe"));
    EXPECT_TRUE(wintest::FileExists(folder_ + L"\\VO4Launcher.install"));
    // Run the usual way, from its copy, it takes the rest and the folder.
    wintest::RunAndWatch(L"\"" + folder_ + L"\\VO4Launcher-uninstall.exe\" /S");
    for (int i = 0; i < 500 && wintest::FileExists(folder_); ++i) Sleep(20);
    EXPECT_FALSE(wintest::FileExists(folder_));
}

TEST_F(Win32InstallerUnderStress, TwoSetupsAtOnceBothSucceedOneAfterTheOther) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        PROCESS_INFORMATION processes[2];
        for (PROCESS_INFORMATION& process : processes) {
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            std::wstring line = L"\"" + setup_ + L"\" /S";
            ASSERT_TRUE(
                CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
        }
        DWORD status[2] = {99, 99};
        for (int i = 0; i < 2; ++i) {
            WaitForSingleObject(processes[i].hProcess, 60000);
            GetExitCodeProcess(processes[i].hProcess, &status[i]);
            CloseHandle(processes[i].hProcess);
            CloseHandle(processes[i].hThread);
        }
        EXPECT_EQ(status[0], 0u);
        EXPECT_EQ(status[1], 0u);
        EXPECT_TRUE(wintest::FileExists(exe_));
        EXPECT_TRUE(wintest::FileExists(folder_ + L"\\VO4Launcher-uninstall.exe"));
        EXPECT_EQ(EntriesNamed(L"VO4 Launcher"), 1);
    }
}

TEST_F(Win32InstallerUnderStress, WindowsShowsItsNameAndListsItForVo4Links) {
    // A value of another program's under RegisteredApplications stays.
    SetText(kRegisteredKey, L"Other Program", L"Software\\Other\\Capabilities");
    ASSERT_EQ(Install(), 0u);
    const std::wstring command = L"\"" + exe_ + L"\" \"%1\"";
    const RegistryText texts[] = {
        {kApplicationKey, L"FriendlyAppName", L"VO4 Launcher"},
        {kApplicationKey + L"\\shell\\open\\command", nullptr, command},
        {kRegisteredKey, L"VO4Launcher", L"Software\\VO4Launcher\\Capabilities"},
        {kAppKey + L"\\Capabilities", L"ApplicationName", L"VO4 Launcher"},
        {kAppKey + L"\\Capabilities", L"ApplicationDescription", L"Joins a Velvet Orbit 4 server from a vo4:// link"},
        {kAppKey + L"\\Capabilities\\URLAssociations", L"vo4", L"VO4Launcher.vo4"},
        {kProgIdKey + L"\\shell\\open\\command", nullptr, command},
        {kProgIdKey + L"\\DefaultIcon", nullptr, L"\"" + exe_ + L"\",0"},
        // The key that makes the scheme exist is still the vo4 key.
        {kClassKey, L"URL Protocol", L""},
        {kClassKey + L"\\shell\\open\\command", nullptr, command},
    };
    ExpectTexts(texts);
    // What the browsers' prompt names, and what stays as it was, read off
    // the installed program.
    wintest::ExpectOurVersionStrings(wintest::VersionResource(exe_));
    Uninstall();
    EXPECT_TRUE(NothingRegistered());
    EXPECT_EQ(ReadText(kRegisteredKey, L"Other Program"), L"Software\\Other\\Capabilities");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRegisteredKey.c_str(), L"Other Program");
}

// Run the usual way, the uninstaller goes on from a copy of itself while its
// first process ends; under load that one may still hold its file when the
// copy removes the folder. The copy waits for it: the folder goes all the
// same.
TEST_F(Win32InstallerUnderStress, TheUninstallRemovesItsFolderUnderLoad) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (int i = 0; i < 4; ++i)
        load.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Install(), 0u);
        Uninstall();
        EXPECT_FALSE(wintest::FileExists(folder_));
        EXPECT_TRUE(NothingRegistered());
    }
    stop = true;
    for (std::thread& thread : load) thread.join();
}

// A program that holds our program's file with delete shared (a scanner,
// an indexer) lets it go: the uninstall goes ahead and says so, and the
// file is gone once that program lets go of it.
TEST_F(Win32InstallerUnderStress, AProgramFileHeldWithDeleteSharedGoesWhenItIsLetGo) {
    ASSERT_EQ(Install(), 0u);
    HANDLE held = CreateFileW(exe_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(UninstallInPlace(folder_), 0u);
    EXPECT_TRUE(NothingRegistered());
    CloseHandle(held);
    EXPECT_FALSE(wintest::FileExists(exe_));
    // In place it cannot delete itself; the usual way takes the rest.
    RunToTheEnd(L"\"" + folder_ + L"\\VO4Launcher-uninstall.exe\" /S");
    EXPECT_FALSE(wintest::FileExists(folder_));
}

// Busy programs of Wine's own, as the test command's other stages load the
// machine and the Wine server while the installer runs: each asks the
// server about a file over and over. Ended when this goes.
class WineLoad {
public:
    explicit WineLoad(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            std::wstring line = L"cmd.exe /c for /L %i in (1,1,100000000) do @if exist C:\\vo4-no-such-file rem";
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                &startup, &process))
                continue;
            CloseHandle(process.hThread);
            busy_.push_back(process.hProcess);
        }
    }
    ~WineLoad() {
        for (HANDLE process : busy_) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 30000);
            CloseHandle(process);
        }
    }
    WineLoad(const WineLoad&) = delete;
    WineLoad& operator=(const WineLoad&) = delete;
    size_t size() const { return busy_.size(); }

private:
    std::vector<HANDLE> busy_;
};

// Two command lines started together, each run to its end.
std::pair<DWORD, DWORD> RunTogether(const std::wstring& first, const std::wstring& second) {
    DWORD status[2] = {~0u, ~0u};
    std::thread other([&] { status[1] = RunToTheEnd(second); });
    status[0] = RunToTheEnd(first);
    other.join();
    return {status[0], status[1]};
}

// Under parallel load, each run ends with its folders as they should be:
// an install then an uninstall the usual way; a setup and an uninstaller
// started together (one after the other, in either order: a whole install
// or nothing, never an empty folder); two setups with different /D=
// started together (one install, in the folder of the one that ran last,
// and none of the other's folders).
TEST_F(Win32InstallerUnderStress, FoldersComeOutRightUnderParallelLoad) {
    // One busy program for each core this process may use (its affinity, as
    // a machine or a run given fewer cores has it), so that every core is
    // taken: more only took the cores from the other stages of the test
    // command, for no more contention here.
    const WineLoad load(std::max(2u, std::min(16u, std::thread::hardware_concurrency())));
    ASSERT_GT(load.size(), 0u);
    const std::wstring madeA = root_ + L"\\A", madeB = root_ + L"\\B";
    const std::wstring inA = madeA + L"\\VO4", inB = madeB + L"\\VO4";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Install(), 0u);
        Uninstall();
        EXPECT_FALSE(wintest::FileExists(folder_));
        EXPECT_TRUE(NothingRegistered());

        ASSERT_EQ(Install(), 0u);
        const auto [setup, uninstaller] =
            RunTogether(L"\"" + setup_ + L"\" /S", L"\"" + folder_ + L"\\VO4Launcher-uninstall.exe\" /S");
        EXPECT_TRUE(setup == 0u || setup == 2u) << setup;
        if (KeyExists(kUninstallKey)) {
            EXPECT_TRUE(wintest::FileExists(exe_));
            EXPECT_TRUE(wintest::FileExists(folder_ + L"\\VO4Launcher-uninstall.exe"));
            EXPECT_TRUE(wintest::FileExists(folder_ + L"\\VO4Launcher.install"));
            Uninstall();
        }
        EXPECT_FALSE(wintest::FileExists(folder_));
        EXPECT_TRUE(NothingRegistered());

        const auto [intoA, intoB] =
            RunTogether(L"\"" + setup_ + L"\" /S /D=" + inA, L"\"" + setup_ + L"\" /S /D=" + inB);
        EXPECT_EQ(intoA, 0u);
        EXPECT_EQ(intoB, 0u);
        const std::optional<std::wstring> where = ReadText(kUninstallKey, L"InstallLocation");
        ASSERT_TRUE(where == inA || where == inB) << testing::PrintToString(where.value_or(L"<none>"));
        EXPECT_TRUE(wintest::FileExists(*where + L"\\VO4Launcher.exe"));
        EXPECT_FALSE(wintest::FileExists(*where == inA ? madeB : madeA));
        Uninstall();
        EXPECT_FALSE(wintest::FileExists(madeA));
        EXPECT_FALSE(wintest::FileExists(madeB));
        EXPECT_TRUE(NothingRegistered());
    }
}

// The wizard's windows, found and driven from outside as a player's clicks
// would drive them.
struct WindowSearch {
    std::function<bool(HWND)> wanted;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    if (IsWindowVisible(window) && search->wanted(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The first visible top-level window that is wanted; nullptr after a while
// without one.
HWND WaitForWindow(const std::function<bool(HWND)>& wanted) {
    for (int i = 0; i < 1000; ++i) {
        WindowSearch search{wanted, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        Sleep(20);
    }
    return nullptr;
}

// A window of its own (no owner) whose caption starts so: MUI ends the
// caption with a blank.
HWND WaitForWindowTitled(const std::wstring& title) {
    return WaitForWindow([&](HWND window) {
        wchar_t caption[256] = {};
        GetWindowTextW(window, caption, 256);
        return std::wstring(caption).rfind(title, 0) == 0 && GetWindow(window, GW_OWNER) == nullptr;
    });
}

// A message box the wizard shows over itself.
HWND WaitForBoxOver(HWND wizard) {
    return WaitForWindow([wizard](HWND window) { return GetWindow(window, GW_OWNER) == wizard; });
}

// A program started as the player starts it, not watched.
PROCESS_INFORMATION StartProgram(std::wstring line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << testing::PrintToString(line);
    }
    return process;
}

// Its exit status once it has ended (99 when it did not in 20 seconds).
DWORD ExitStatusOf(PROCESS_INFORMATION& process) {
    DWORD status = 99;
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return status;
}

BOOL CALLBACK CollectText(HWND window, LPARAM context) {
    wchar_t text[1024] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &ignored);
    if (IsWindowVisible(window) && text[0] != 0)
        *reinterpret_cast<std::wstring*>(context) += std::wstring(text) + L"\n";
    return TRUE;
}

// Every visible text on a window, its controls' included.
std::wstring TextsOf(HWND window) {
    std::wstring texts;
    EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

bool WaitForText(HWND window, const std::wstring& text) {
    for (int i = 0; i < 1000; ++i) {
        if (TextsOf(window).find(text) != std::wstring::npos) return true;
        Sleep(20);
    }
    return false;
}

// The window as drawn on the display, as a 24-bit BMP, when the caller asked
// for pictures (VO4_SCREENSHOTS, a folder).
void Picture(HWND window, const std::wstring& name) {
    wchar_t folder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VO4_SCREENSHOTS", folder, MAX_PATH) == 0) return;
    Sleep(300);  // drawn
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    BITMAPINFOHEADER info{sizeof info, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const DWORD stride = (width * 3 + 3) & ~3u;
    std::vector<char> pixels(stride * height);
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof info + pixels.size()), 0, 0,
                            sizeof(BITMAPFILEHEADER) + sizeof info};
    HANDLE file = CreateFileW((std::wstring(folder) + L"\\" + name + L".bmp").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, &header, sizeof header, &written, nullptr);
    WriteFile(file, &info, sizeof info, &written, nullptr);
    WriteFile(file, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
    CloseHandle(file);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

void Click(HWND wizard, int button) {
    PostMessageW(GetDlgItem(wizard, button), BM_CLICK, 0, 0);
}

BOOL CALLBACK FindEdit(HWND window, LPARAM context) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (lstrcmpiW(className, L"Edit") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(context) = window;
        return FALSE;
    }
    return TRUE;
}

void TypeFolder(HWND wizard, const std::wstring& folder) {
    HWND edit = nullptr;
    EnumChildWindows(wizard, FindEdit, reinterpret_cast<LPARAM>(&edit));
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
}

TEST_F(Win32InstallerUnderStress, AnInteractiveDowngradeAsksFirstAndNoChangesNothing) {
    ASSERT_EQ(wintest::RunAndWatch(L"\"" + wintest::WindowsPath(NEWER_SETUP) + L"\" /S").exitCode, 0u);
    PROCESS_INFORMATION process = StartProgram(L"\"" + setup_ + L"\"");
    HWND box = WaitForWindowTitled(L"VO4 Launcher 1.00 Setup");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(TextsOf(box).find(L"VO4 Launcher 9.99 is installed, which is newer than this setup (1.00)"),
              std::wstring::npos)
        << testing::PrintToString(TextsOf(box));
    PostMessageW(box, WM_COMMAND, IDNO, 0);
    EXPECT_EQ(ExitStatusOf(process), 1u);
    EXPECT_EQ(ReadText(kUninstallKey, L"DisplayVersion"), L"9.99");
}

TEST_F(Win32InstallerUnderStress, TheInteractiveInstallAndUninstallWalkThroughTheirPages) {
    const std::wstring target = root_ + L"\\Interactive";
    const std::wstring foreign = root_ + L"\\Not Ours";
    CreateDirectoryW(foreign.c_str(), nullptr);
    WriteText(foreign + L"\\notes.txt", "the player's");

    PROCESS_INFORMATION setup = StartProgram(L"\"" + setup_ + L"\"");
    HWND wizard = WaitForWindowTitled(L"VO4 Launcher 1.00 Setup");
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(WaitForText(wizard, L"Choose Install Location"));
    Picture(wizard, L"1-setup-directory");
    // The space the page asks for counts every file the install writes.
    const std::wstring page = TextsOf(wizard);
    const size_t at = page.find(L"Space required: ");
    ASSERT_NE(at, std::wstring::npos) << testing::PrintToString(page);
    const double required = wcstod(page.c_str() + at + 16, nullptr);
    ASSERT_NE(page.find(L" KB", at), std::wstring::npos) << testing::PrintToString(page);

    // A folder that is not ours: a clear box, and the page stays.
    TypeFolder(wizard, foreign);
    Click(wizard, IDOK);
    HWND box = WaitForBoxOver(wizard);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(TextsOf(box).find(L"is not empty and holds no VO4 Launcher install"), std::wstring::npos)
        << testing::PrintToString(TextsOf(box));
    Picture(box, L"2-setup-refused-folder");
    PostMessageW(box, WM_COMMAND, IDOK, 0);

    TypeFolder(wizard, target);
    Click(wizard, IDOK);
    ASSERT_TRUE(WaitForText(wizard, L"vo4:// links now open the game"));
    Picture(wizard, L"3-setup-finished");
    Click(wizard, IDOK);
    EXPECT_EQ(ExitStatusOf(setup), 0u);
    EXPECT_EQ(ReadText(kUninstallKey, L"InstallLocation"), target);
    EXPECT_TRUE(wintest::FileExists(target + L"\\VO4Launcher.exe"));
    double written = 0;
    for (const wchar_t* name : {L"VO4Launcher.exe", L"VO4Launcher-uninstall.exe", L"VO4Launcher.install"}) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExW((target + L"\\" + name).c_str(), GetFileExInfoStandard, &data));
        written += data.nFileSizeLow / 1024.0;
    }
    EXPECT_GE(required, written);

    // The uninstaller runs its pages from a copy of itself.
    PROCESS_INFORMATION uninstall = StartProgram(L"\"" + target + L"\\VO4Launcher-uninstall.exe\"");
    CloseHandle(uninstall.hProcess);
    CloseHandle(uninstall.hThread);
    HWND uninstaller = WaitForWindowTitled(L"VO4 Launcher 1.00 Uninstall");
    ASSERT_NE(uninstaller, nullptr);
    ASSERT_TRUE(WaitForText(uninstaller, L"Uninstall VO4 Launcher"));
    Picture(uninstaller, L"4-uninstall-confirm");
    Click(uninstaller, IDOK);
    ASSERT_TRUE(WaitForText(uninstaller, L"vo4:// links no longer open the game"));
    Picture(uninstaller, L"5-uninstall-finished");
    Click(uninstaller, IDOK);
    for (int i = 0; i < 500 && (KeyExists(kUninstallKey) || wintest::FileExists(target)); ++i) Sleep(20);
    EXPECT_TRUE(NothingRegistered());
    EXPECT_FALSE(wintest::FileExists(target));
    EXPECT_TRUE(wintest::FileExists(foreign + L"\\notes.txt"));
}

}  // namespace
