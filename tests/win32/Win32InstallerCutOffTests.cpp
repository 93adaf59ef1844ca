// The installer cut off: a test build of the setup (and of the uninstaller
// it writes) ends at once at a named step, as a kill would, leaving its
// journal and whatever it had done. Each kind of run is cut at each of its
// steps, with another program's vo4 key there before; then the next run and
// an uninstall. The next run leaves a clean install, the uninstall exactly
// what was there before.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "win32/InstallerTestSupport.h"
#include "win32/WinTestSupport.h"

namespace {

using namespace installertest;
using Values = std::map<std::wstring, std::wstring>;

// Every value under a key, named from the key down.
Values Below(const std::wstring& key) {
    Values all, below;
    Snapshot(HKEY_CURRENT_USER, key, all);
    for (const auto& [name, value] : all) below[name.substr(key.size())] = value;
    return below;
}

std::wstring MarkerValue(const std::wstring& marker, const wchar_t* name) {
    wchar_t value[1024] = {};
    GetPrivateProfileStringW(L"VO4Launcher", name, L"<missing>", value, 1024, marker.c_str());
    return value;
}

class Win32InstallerCutOff : public Win32InstallerUnderStress {
protected:
    const std::wstring cut_ = wintest::WindowsPath(CUT_SETUP);
    const std::wstring newerCut_ = wintest::WindowsPath(NEWER_CUT_SETUP);
    const std::wstring newer_ = wintest::WindowsPath(NEWER_SETUP);
    const std::wstring journal_ = LocalAppData() + L"\\VO4Launcher-setup.journal";
    const std::wstring programs_ = LocalAppData() + L"\\Programs";
    const std::wstring launcher_ = wintest::WindowsPath(LAUNCHER);
    const std::wstring uninstaller_ = folder_ + L"\\VO4Launcher-uninstall.exe";
    Values others_;
    bool programsBefore_ = false;

    void SetUp() override {
        Win32InstallerUnderStress::SetUp();
        DeleteFileW(journal_.c_str());
        // Made by the install when it is not there: the folders it made go
        // with the uninstall, cut off or not.
        RemoveDirectoryW(programs_.c_str());
        programsBefore_ = wintest::FileExists(programs_);
    }
    void TearDown() override {
        DeleteFileW(journal_.c_str());
        RemoveDirectoryW(journal_.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
        Win32InstallerUnderStress::TearDown();
    }

    // Another program's vo4, whole: a name, an icon, two verbs.
    void OtherProgramHasVo4() {
        RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
        SetText(kClassKey, nullptr, L"URL:Other Launcher");
        SetText(kClassKey, L"URL Protocol", L"");
        SetText(kClassKey + L"\\DefaultIcon", nullptr, L"C:\\Other\\other.exe,1");
        SetText(kClassKey + L"\\shell\\open\\command", nullptr, L"\"C:\\Other\\other.exe\" \"%1\"");
        SetText(kClassKey + L"\\shell\\edit\\command", nullptr, L"\"C:\\Other\\edit.exe\" \"%1\"");
        others_ = Below(kClassKey);
    }
    // A second program takes vo4 from whoever holds it, as its own setup
    // would: its key in place of the old one, with a value of its own.
    void SecondProgramTakesVo4() {
        RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey.c_str());
        SetText(kClassKey, nullptr, L"URL:Second Protocol");
        SetText(kClassKey, L"URL Protocol", L"");
        SetText(kClassKey, L"secondOnly", L"the second program's");
        SetText(kClassKey + L"\\shell\\open\\command", nullptr, L"\"C:\\Second\\second.exe\" \"%1\"");
        others_ = Below(kClassKey);
    }
    // A journal as a cut run writes it, naming FOLDER as the one it made.
    void WriteJournal(const char* kind, const std::wstring& folder) const {
        const std::wstring text = L"[Run]\r\nKind=" + std::wstring(kind, kind + strlen(kind)) + L"\r\nFolder=" +
                                  folder + L"\r\nCreatedFolder=1\r\nMadeFolders=" + folder + L"\r\nComplete=1\r\n";
        HANDLE file = CreateFileW(journal_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, "\xff\xfe", 2, &written, nullptr);
        WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(file);
    }
    // Every file a run might touch, with its bytes, and every value.
    std::pair<std::map<std::wstring, ULONGLONG>, Values> Everything() const {
        std::map<std::wstring, ULONGLONG> files;
        ListTree(root_, files);
        ListTree(folder_, files);
        files[journal_] = HashOf(journal_);
        files[journal_ + L" is a folder"] = wintest::FileExists(journal_ + L"\\.");
        Values registry = ForeignRegistry();
        for (const std::wstring& key : kOurKeys)
            for (const auto& [name, value] : Below(key)) registry[key + name] = value;
        return {files, registry};
    }
    static DWORD Run(const std::wstring& commandLine, const wchar_t* step) {
        wintest::ScopedEnvironment cut(L"VO4_SETUP_CUT", step);
        return wintest::RunAndWatch(commandLine).exitCode;
    }
    static DWORD RunSetup(const std::wstring& setup, const wchar_t* step = L"") {
        return Run(L"\"" + setup + L"\" /S", step);
    }

    // One install of this version, whole: our three files, the program's
    // bytes, the registration, the other program's key kept whole, the
    // folders it made recorded, and nothing of a run left over.
    void ExpectCleanInstall(const std::wstring& version) {
        std::map<std::wstring, ULONGLONG> files;
        ListTree(folder_, files);
        EXPECT_EQ(files.size(), 3u) << testing::PrintToString(files);
        EXPECT_EQ(files[exe_], HashOf(launcher_));
        EXPECT_TRUE(wintest::FileExists(uninstaller_));
        const std::wstring marker = folder_ + L"\\VO4Launcher.install";
        EXPECT_EQ(MarkerValue(marker, L"Version"), version);
        EXPECT_EQ(MarkerValue(marker, L"CreatedFolder"), L"1");
        EXPECT_EQ(MarkerValue(marker, L"MadeFolders"), programsBefore_ ? folder_ : programs_);
        EXPECT_EQ(ReadText(kUninstallKey, L"DisplayVersion"), version);
        EXPECT_EQ(ReadText(kUninstallKey, L"InstallLocation"), folder_);
        EXPECT_EQ(ReadText(kClassKey + L"\\shell\\open\\command", nullptr), L"\"" + exe_ + L"\" \"%1\"");
        EXPECT_EQ(Below(kUninstallKey + L"\\PreviousVo4"), others_);
        EXPECT_EQ(ReadNumber(kUninstallKey, L"PreviousVo4Saved"), 2u);
        EXPECT_FALSE(KeyExists(L"Software\\VO4Launcher-setup-rollback"));
        EXPECT_FALSE(wintest::FileExists(journal_));
    }
    // Exactly what was there before the first run. The uninstaller runs on
    // from a copy of itself: its journal goes last, once its work is done.
    void ExpectAsBefore() {
        for (int i = 0; i < 500 && wintest::FileExists(journal_); ++i) Sleep(20);
        EXPECT_EQ(Below(kClassKey), others_);
        EXPECT_TRUE(NothingRegisteredButVo4());
        EXPECT_FALSE(wintest::FileExists(folder_));
        EXPECT_EQ(wintest::FileExists(programs_), programsBefore_);
        EXPECT_FALSE(wintest::FileExists(journal_));
    }
    static bool NothingRegisteredButVo4() {
        for (const std::wstring& key : kOurKeys)
            if (key != kClassKey && KeyExists(key)) return false;
        return !ReadText(kRegisteredKey, L"VO4Launcher").has_value() &&
               !KeyExists(L"Software\\VO4Launcher-setup-rollback");
    }
};

// Where each kind of run may be cut: every step of the setup's Section in
// order (each new file written beside the old ones is one), and of the
// uninstaller's.
const wchar_t* const kSetupSteps[] = {L"journal",
                                      L"folder",
                                      L"new-VO4Launcher.exe",
                                      L"new-VO4Launcher-uninstall.exe",
                                      L"written",
                                      L"swapped",
                                      L"copying",
                                      L"kept",
                                      L"registered",
                                      L"done"};
const wchar_t* const kUninstallSteps[] = {L"un-journal", L"un-program", L"un-registry", L"un-files"};

TEST_F(Win32InstallerCutOff, AFreshInstallCutAnywhereIsRepairedByTheNextRunAndUninstallsWithoutATrace) {
    for (const wchar_t* step : kSetupSteps) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(step)));
        OtherProgramHasVo4();
        EXPECT_EQ(RunSetup(cut_, step), 99u);
        ASSERT_EQ(Install(), 0u);
        ExpectCleanInstall(L"1.00");
        Uninstall();
        ExpectAsBefore();
    }
}

TEST_F(Win32InstallerCutOff, AnUpgradeOrADowngradeCutAnywhereIsRepairedByTheNextRun) {
    const struct {
        const char* name;
        std::wstring first, cut, next, version;
        DWORD nextStatus;
    } kinds[] = {
        {"upgrade", setup_, newerCut_, newer_, L"9.99", 0},
        {"downgrade", newer_, cut_, setup_, L"1.00", 3},
    };
    for (const auto& kind : kinds) {
        for (const wchar_t* step : kSetupSteps) {
            // Our own vo4 is not another program's: nothing is copied.
            if (std::wstring(step) == L"copying") continue;
            SCOPED_TRACE(kind.name + (" at " + testing::PrintToString(std::wstring(step))));
            OtherProgramHasVo4();
            ASSERT_EQ(RunSetup(kind.first), 0u);
            EXPECT_EQ(RunSetup(kind.cut, step), 99u);
            // Cut once done, the entry already names the cut run's version.
            ASSERT_EQ(RunSetup(kind.next), std::wstring(step) == L"done" ? 0u : kind.nextStatus);
            ExpectCleanInstall(kind.version);
            Uninstall();
            ExpectAsBefore();
        }
    }
}

// What holds vo4 when we take it over is what we give back: a program that
// took vo4 from us is the one the next setup keeps, and a setup cut off
// gives back only a vo4 that is still ours.
TEST_F(Win32InstallerCutOff, TheHandlerGivenBackIsTheOneHeldWhenWeTookItOver) {
    // An install, another program takes vo4 from us, an upgrade.
    OtherProgramHasVo4();
    ASSERT_EQ(RunSetup(setup_), 0u);
    SecondProgramTakesVo4();
    ASSERT_EQ(RunSetup(newer_), 0u);
    EXPECT_EQ(ReadText(kClassKey + L"\\shell\\open\\command", nullptr), L"\"" + exe_ + L"\" \"%1\"");
    EXPECT_EQ(Below(kUninstallKey + L"\\PreviousVo4"), others_);
    Uninstall();
    ExpectAsBefore();

    // An install cut off once it had written vo4, or once it had kept the
    // first program's key; another program takes vo4; the setup again.
    for (const wchar_t* step : {L"copying", L"kept", L"registered"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(step)));
        OtherProgramHasVo4();
        EXPECT_EQ(RunSetup(cut_, step), 99u);
        SecondProgramTakesVo4();
        ASSERT_EQ(RunSetup(setup_), 0u);
        ExpectCleanInstall(L"1.00");
        Uninstall();
        ExpectAsBefore();
    }
}

// A journal is a hint: a run proves what it names is ours before it touches
// it, and a run that is refused changes nothing, its journal included.
TEST_F(Win32InstallerCutOff, AJournalNamesOnlyWhatARunProvesIsOurs) {
    // Another folder with a file of our program's name that is not ours.
    const std::wstring other = root_ + L"\\Other";
    CreateDirectoryW(other.c_str(), nullptr);
    WriteText(other + L"\\VO4Launcher.exe", "not ours");
    ASSERT_EQ(RunSetup(setup_), 0u);

    // A cut uninstall's journal naming that folder, and a run refused for
    // its /D=: not a value, not a file changes.
    WriteJournal("uninstall", other);
    const auto before = Everything();
    EXPECT_EQ(Run(L"\"" + newer_ + L"\" /S /D=" + root_ + L"\\bad|name", L""), 2u);
    EXPECT_EQ(Everything(), before);

    // The run that goes ahead leaves the live install registered and the
    // file that is not ours where it is.
    ASSERT_EQ(RunSetup(newer_), 0u);
    EXPECT_EQ(ReadText(kClassKey + L"\\shell\\open\\command", nullptr), L"\"" + exe_ + L"\" \"%1\"");
    EXPECT_EQ(ReadText(kRegisteredKey, L"VO4Launcher"), L"Software\\VO4Launcher\\Capabilities");
    EXPECT_TRUE(KeyExists(kProgIdKey));
    EXPECT_TRUE(KeyExists(kApplicationKey));
    EXPECT_TRUE(wintest::FileExists(other + L"\\VO4Launcher.exe"));
    EXPECT_FALSE(wintest::FileExists(journal_));

    // A cut install's journal naming the player's own copy of our program.
    const std::wstring portable = root_ + L"\\Portable";
    CreateDirectoryW(portable.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(launcher_.c_str(), (portable + L"\\VO4Launcher.exe").c_str(), FALSE));
    WriteJournal("install", portable);
    ASSERT_EQ(RunSetup(newer_), 0u);
    EXPECT_EQ(HashOf(portable + L"\\VO4Launcher.exe"), HashOf(launcher_));
    Uninstall();

    // A cut uninstall's journal naming folders that hold the player's own
    // copies of our program: alone, beside our uninstaller and a marker
    // copied from the install (which proves nothing there), in a drive root,
    // a known folder and the Windows folder. A run that goes ahead deletes
    // none of them; only a folder our marker proves, or our entry names,
    // loses files.
    ASSERT_EQ(RunSetup(setup_), 0u);
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    PWSTR savedGames = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_SavedGames, KF_FLAG_CREATE, nullptr, &savedGames), S_OK);
    const std::wstring copiesIn[] = {root_ + L"\\Copy", root_ + L"\\Tools", std::wstring(windows, 3), windows,
                                     savedGames};
    CoTaskMemFree(savedGames);
    for (const std::wstring& copies : copiesIn) {
        SCOPED_TRACE(testing::PrintToString(copies));
        CreateDirectoryW(copies.c_str(), nullptr);
        const std::wstring copy = copies + L"\\VO4Launcher.exe";
        ASSERT_TRUE(CopyFileW(launcher_.c_str(), copy.c_str(), FALSE));
        const bool withOthers = copies == root_ + L"\\Tools";
        const ULONGLONG ourUninstaller = HashOf(uninstaller_);
        if (withOthers) {
            ASSERT_TRUE(CopyFileW(uninstaller_.c_str(), (copies + L"\\VO4Launcher-uninstall.exe").c_str(), FALSE));
            ASSERT_TRUE(CopyFileW((folder_ + L"\\VO4Launcher.install").c_str(),
                                  (copies + L"\\VO4Launcher.install").c_str(), FALSE));
        }
        WriteJournal("uninstall", copies);
        ASSERT_EQ(RunSetup(newer_), 0u);
        EXPECT_EQ(HashOf(copy), HashOf(launcher_));
        if (withOthers) {
            EXPECT_EQ(HashOf(copies + L"\\VO4Launcher-uninstall.exe"), ourUninstaller);
            EXPECT_TRUE(wintest::FileExists(copies + L"\\VO4Launcher.install"));
        }
        // The uninstaller that finds the same journal, in place and the
        // usual way.
        WriteJournal("uninstall", copies);
        EXPECT_EQ(UninstallInPlace(folder_), 0u);
        EXPECT_EQ(HashOf(copy), HashOf(launcher_));
        DeleteFileW(copy.c_str());
        DeleteFileW((copies + L"\\VO4Launcher-uninstall.exe").c_str());
        DeleteFileW((copies + L"\\VO4Launcher.install").c_str());
        ASSERT_EQ(RunSetup(setup_), 0u);
    }
    Uninstall();

    // Folders Windows knows as the user's or the system's, empty: a journal
    // saying that a run made one never removes it.
    const GUID known[] = {FOLDERID_Documents, FOLDERID_SavedGames, FOLDERID_Fonts, FOLDERID_Music};
    for (const GUID& id : known) {
        PWSTR path = nullptr;
        ASSERT_EQ(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path), S_OK);
        const std::wstring folder = path;
        CoTaskMemFree(path);
        SCOPED_TRACE(testing::PrintToString(folder));
        CreateDirectoryW(folder.c_str(), nullptr);
        for (const char* kind : {"uninstall", "install"}) {
            WriteJournal(kind, folder);
            ASSERT_EQ(RunSetup(setup_), 0u);
            EXPECT_TRUE(wintest::FileExists(folder));
            Uninstall();
            EXPECT_TRUE(wintest::FileExists(folder));
        }
    }
}

// No journal, no run: a folder where the journal goes stops the setup (the
// test build too, before the step it would be cut at) and the uninstaller
// before their first change, with status 2.
TEST_F(Win32InstallerCutOff, ARunThatCannotKeepItsJournalDoesNotStart) {
    OtherProgramHasVo4();
    ASSERT_TRUE(CreateDirectoryW(journal_.c_str(), nullptr));
    const auto before = Everything();
    EXPECT_EQ(RunSetup(cut_, L"written"), 2u);
    EXPECT_EQ(RunSetup(setup_), 2u);
    EXPECT_EQ(Everything(), before);

    ASSERT_TRUE(RemoveDirectoryW(journal_.c_str()));
    ASSERT_EQ(RunSetup(setup_), 0u);
    ASSERT_TRUE(CreateDirectoryW(journal_.c_str(), nullptr));
    const auto installed = Everything();
    EXPECT_EQ(UninstallInPlace(folder_), 2u);
    EXPECT_EQ(Everything(), installed);
    ASSERT_TRUE(RemoveDirectoryW(journal_.c_str()));
    Uninstall();
    ExpectAsBefore();
}

// Folders named in any script: the journal and the marker keep them as
// written (UTF-16), so the uninstall removes exactly the folders made.
TEST_F(Win32InstallerCutOff, FoldersInAnyScriptAreRecordedAsWritten) {
    const std::wstring names[] = {
        L"\u0418\u0433\u0440\u044b",                                // Cyrillic
        L"\u03a0\u03b1\u03b9\u03c7\u03bd\u03af\u03b4\u03b9\u03b1",  // Greek
        L"\u6e38\u620f",                                            // CJK
        L"\U0001F3AE games",                                        // an emoji, outside the BMP
    };
    auto journalValue = [&](const wchar_t* name) {
        wchar_t value[1024] = {};
        GetPrivateProfileStringW(L"Run", name, L"<missing>", value, 1024, journal_.c_str());
        return std::wstring(value);
    };
    for (const std::wstring& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        const std::wstring made = root_ + L"\\" + name, folder = made + L"\\VO4";
        EXPECT_EQ(Run(L"\"" + cut_ + L"\" /S /D=" + folder, L"written"), 99u);
        EXPECT_EQ(journalValue(L"Folder"), folder);
        EXPECT_EQ(journalValue(L"MadeFolders"), made);
        ASSERT_EQ(Run(L"\"" + setup_ + L"\" /S /D=" + folder, L""), 0u);
        EXPECT_EQ(MarkerValue(folder + L"\\VO4Launcher.install", L"MadeFolders"), made);
        EXPECT_EQ(ReadText(kUninstallKey, L"InstallLocation"), folder);
        Uninstall();
        for (int i = 0; i < 500 && (wintest::FileExists(journal_) || wintest::FileExists(made)); ++i) Sleep(20);
        EXPECT_FALSE(wintest::FileExists(made));
        EXPECT_TRUE(wintest::FileExists(root_));
    }
}

// An upgrade cut while it moved the install to another folder is taken back
// by whatever runs next, the setup without that folder or the uninstaller,
// and its journal stays until that is done.
TEST_F(Win32InstallerCutOff, AMoveCutOffIsTakenBackByTheNextRunOfEither) {
    const std::wstring made = root_ + L"\\Games", moved = made + L"\\VO4";
    for (const bool setupNext : {true, false}) {
        for (const wchar_t* step : {L"written", L"swapped", L"kept", L"registered"}) {
            SCOPED_TRACE((setupNext ? "setup next, cut at " : "uninstaller next, cut at ") +
                         testing::PrintToString(std::wstring(step)));
            OtherProgramHasVo4();
            ASSERT_EQ(RunSetup(setup_), 0u);
            EXPECT_EQ(Run(L"\"" + newerCut_ + L"\" /S /D=" + moved, step), 99u);
            EXPECT_TRUE(wintest::FileExists(journal_));
            if (setupNext) {
                ASSERT_EQ(RunSetup(setup_), 0u);
                EXPECT_FALSE(wintest::FileExists(made));
                ExpectCleanInstall(L"1.00");
            } else {
                Uninstall();
                EXPECT_FALSE(wintest::FileExists(made));
            }
            Uninstall();
            ExpectAsBefore();
            EXPECT_FALSE(wintest::FileExists(made));
        }
    }
}

// An uninstall cut anywhere: the setup finishes it, then installs; or the
// uninstaller run again finishes it.
TEST_F(Win32InstallerCutOff, AnUninstallCutAnywhereIsFinishedByTheNextRunOfEither) {
    for (const bool setupNext : {true, false}) {
        for (const wchar_t* step : kUninstallSteps) {
            SCOPED_TRACE((setupNext ? "setup next, cut at " : "uninstaller next, cut at ") +
                         testing::PrintToString(std::wstring(step)));
            OtherProgramHasVo4();
            // The test build's uninstaller has the same steps.
            ASSERT_EQ(RunSetup(cut_), 0u);
            EXPECT_EQ(Run(L"\"" + uninstaller_ + L"\" /S _?=" + folder_, step), 99u);
            if (std::wstring(step) == L"un-files") {
                // The uninstaller goes last of the files that run, the
                // marker with it: cut before, it is there to run again.
                std::map<std::wstring, ULONGLONG> files;
                ListTree(folder_, files);
                EXPECT_EQ(files.size(), 2u) << testing::PrintToString(files);
                EXPECT_TRUE(wintest::FileExists(uninstaller_));
                EXPECT_TRUE(wintest::FileExists(folder_ + L"\\VO4Launcher.install"));
            }
            if (setupNext) {
                ASSERT_EQ(Install(), 0u);
                ExpectCleanInstall(L"1.00");
                Uninstall();
            } else {
                // In place, then the usual way: it cannot delete itself in
                // place (README, "Windows").
                EXPECT_EQ(UninstallInPlace(folder_), 0u);
                wintest::RunAndWatch(L"\"" + uninstaller_ + L"\" /S");
                for (int i = 0; i < 500 && wintest::FileExists(folder_); ++i) Sleep(20);
            }
            ExpectAsBefore();
        }
    }
}

// Run the usual way and cut off once the program and the rest of our files
// are gone, the uninstall still leaves its uninstaller, and the marker with
// it: the last of our files to go, so that whatever is left can be run again.
TEST_F(Win32InstallerCutOff, TheUninstallerIsTheLastOfOurFilesToGo) {
    OtherProgramHasVo4();
    ASSERT_EQ(RunSetup(cut_), 0u);
    {
        wintest::ScopedEnvironment cut(L"VO4_SETUP_CUT", L"un-files");
        RunToTheEnd(L"\"" + uninstaller_ + L"\" /S");
    }
    std::map<std::wstring, ULONGLONG> files;
    ListTree(folder_, files);
    EXPECT_EQ(files, (std::map<std::wstring, ULONGLONG>{
                         {uninstaller_, HashOf(uninstaller_)},
                         {folder_ + L"\\VO4Launcher.install", HashOf(folder_ + L"\\VO4Launcher.install")},
                     }));
    EXPECT_TRUE(wintest::FileExists(journal_));
    RunToTheEnd(L"\"" + uninstaller_ + L"\" /S");
    ExpectAsBefore();
}

}  // namespace
