// `VO4Launcher.exe /check` under Wine: the box's every line when links work,
// the cause named in each broken case, and the repair, against the registry
// as the installer and other programs write it.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <map>
#include <string>

#include "Messages.h"
#include "win32/WinTestSupport.h"

namespace {

using wintest::Outcome;

// The box title is matched whole, so the dash must stay the U+2013 en dash that the escape spells;
// a plain hyphen would fail each title comparison.
const std::wstring kTitle = L"VO4 Launcher \u2013 check links";
// Stored as a version's path, this text makes the box report that version as not installed, just
// as a missing setting does.
const std::wstring kNotInstalled = L"not-available";
// Without a root, because tests put the same path under HKEY_CURRENT_USER for the player's command
// and under HKEY_LOCAL_MACHINE for the machine-wide one.
const std::wstring kScheme = L"Software\\Classes\\vo4";
const std::wstring kUserChoice = L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\vo4";
// The entry carries both InstallLocation, which tells the check where the installed program is,
// and what a repair keeps: the PreviousVo4 subkey and the PreviousVo4Saved value.
const std::wstring kUninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VO4Launcher";
// Everything the check reads or the repair writes, gone before and after.
const std::pair<HKEY, std::wstring> kTouched[] = {
    {HKEY_CURRENT_USER, kScheme},
    {HKEY_CURRENT_USER, kUserChoice},
    {HKEY_CURRENT_USER, kUninstall},
    {HKEY_CURRENT_USER, L"Software\\Classes\\Other.vo4"},
    {HKEY_CURRENT_USER, L"Software\\Classes\\VO4Launcher.vo4"},
    {HKEY_CURRENT_USER, L"Software\\Classes\\Applications\\VO4Launcher.exe"},
    {HKEY_CURRENT_USER, L"Software\\VO4Launcher"},
    {HKEY_LOCAL_MACHINE, kScheme},
};

// Writes a REG_SZ value, creating missing keys on the way; a null name sets the key's default
// value, which is where a shell command lives. A failed ASSERT_EQ marks the test failed but
// returns from this helper only, so the caller goes on. The size is in bytes and counts the
// closing NUL: "abc" gives (3 + 1) * 2 = 8.
void SetText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    ASSERT_EQ(RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// "<type>:<data>" by name below the key; a text without its closing NUL.
std::map<std::wstring, std::wstring> ValuesUnder(const std::wstring& key, HKEY root = HKEY_CURRENT_USER) {
    std::map<std::wstring, std::wstring> values;
    wintest::Snapshot(root, key, values);
    // Names are cut down to what follows the key, so that a snapshot of the vo4 key can be
    // compared directly with one of PreviousVo4, which lies elsewhere.
    std::map<std::wstring, std::wstring> relative;
    for (auto [name, value] : values) {
        // Type 1 is REG_SZ. One closing NUL is dropped so that expected texts can be written as
        // plain literals; other types keep their data whole, since a trailing zero there is part
        // of the value. The loop takes each pair by copy, which is what lets the value be
        // shortened here.
        if (value.rfind(L"1:", 0) == 0 && !value.empty() && value.back() == L'\0') value.pop_back();
        // The separator stays in front, and a default value has nothing after its last backslash:
        // the command's default value is listed as "\shell\open\command\", the key's own as "\".
        relative[name.substr(key.size())] = value;
    }
    return relative;
}

// One map over all of kTouched, taken before and after a check to prove that nothing was written.
// The root goes into the name because the vo4 key is listed under both roots, and without it the
// two would overwrite each other.
std::map<std::wstring, std::wstring> EverythingTouched() {
    std::map<std::wstring, std::wstring> all;
    for (const auto& [root, key] : kTouched) {
        for (const auto& [name, value] : ValuesUnder(key, root))
            all[(root == HKEY_CURRENT_USER ? L"HKCU\\" : L"HKLM\\") + key + name] = value;
    }
    return all;
}

// Gives each test an empty registry to start from and helpers to build one situation: Install
// stores the two game paths, Installed writes the uninstall entry, Lock makes a key refuse writes,
// and Check runs the launcher and returns its exit code, process count and boxes. SetUp runs once
// per test, so a test that loops over cases must call Clean itself at the start of each case.
class Win32Check : public testing::Test {
protected:
    wintest::ScopedSettings settings_{L"VO4Launcher"};
    // The members below are built from one another in the order they are declared: folder_ needs
    // game_, and ours_ needs exe_. Moving one above what it reads would use a string that does not
    // exist yet.
    const std::wstring exe_ = wintest::WindowsPath(LAUNCHER);
    const std::wstring game_ = wintest::WindowsPath(GAME_STANDIN);
    const std::wstring folder_ = game_.substr(0, game_.find_last_of(L'\\'));
    // The command that counts as ours: the program's path in quotes, so that spaces do not split
    // it, then the link as one quoted argument.
    const std::wstring ours_ = L"\"" + exe_ + L"\" \"%1\"";

    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    // Results are ignored on purpose of use: most of these keys are absent in a given test, and
    // deleting an absent key merely returns an error.
    static void Clean() {
        // Comes before the deletes, so that they do not meet the reduced rights Lock leaves on a
        // key, even when a test ended early after locking it.
        Unlock();
        for (const auto& [root, key] : kTouched) RegDeleteTreeW(root, key.c_str());
        // Only our value goes, not the key, because RegisteredApplications is shared with other
        // programs.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\RegisteredApplications", L"VO4Launcher");
    }
    void Install(const std::wstring& path123, const std::wstring& path124) {
        settings_.Set(L"Settings", L"1.23", path123);
        settings_.Set(L"Settings", L"1.24", path124);
    }
    // The answer is IDNO unless a test passes IDYES, so a repair has to be asked for. An empty exe
    // means the built program; tests pass a path to run a copy from elsewhere. The path is quoted
    // because it may hold spaces.
    Outcome Check(int answer = IDNO, const std::wstring& exe = std::wstring()) {
        return wintest::RunAndWatch(L"\"" + (exe.empty() ? exe_ : exe) + L"\" /check", true, answer);
    }
    // Our entry as the setup writes it, naming the folder of the built program.
    void Installed(const std::wstring& folder = std::wstring()) {
        // An empty folder stands for the built program's own, cut before its last backslash. A
        // test that wants no entry at all must therefore skip this call rather than pass an empty
        // string.
        SetText(HKEY_CURRENT_USER, kUninstall, L"InstallLocation",
                folder.empty() ? exe_.substr(0, exe_.find_last_of(L'\\')) : folder);
    }
    // A key readable, not writable, as an ACL a tool or policy set.
    static void Lock(const std::wstring& locked) {
        HKEY key = nullptr;
        // Opened for WRITE_DAC alone, the right that replacing the access list needs.
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, locked.c_str(), 0, WRITE_DAC, &key), ERROR_SUCCESS);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        // Everyone gets read, delete and WRITE_DAC, and nothing that allows setting values or
        // creating subkeys. The P shuts out inherited entries, which could otherwise grant writing
        // again. Keeping WRITE_DAC is what lets Unlock open the key later.
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KRSDWD;;;WD)", SDDL_REVISION_1,
                                                                         &descriptor, nullptr));
        // An EXPECT, not an ASSERT, so that a failure still reaches the two lines that free the
        // descriptor and close the key.
        EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
        LocalFree(descriptor);
        RegCloseKey(key);
    }
    // Undoes Lock by giving everyone full access. It knows just the two keys that the
    // refused-write test locks; a test that locks another key must add it here, or Clean will meet
    // it still locked.
    static void Unlock() {
        for (const std::wstring& locked : {kScheme, kScheme + L"\\shell\\open\\command"}) {
            HKEY key = nullptr;
            // No key is the usual case, since Clean runs around each test, so it is passed over
            // without failing anything.
            if (RegOpenKeyExW(HKEY_CURRENT_USER, locked.c_str(), 0, WRITE_DAC, &key) != ERROR_SUCCESS) continue;
            PSECURITY_DESCRIPTOR descriptor = nullptr;
            if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                                     nullptr)) {
                RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
                LocalFree(descriptor);
            }
            RegCloseKey(key);
        }
    }
    // Builds the heading of one version's part of the box, up to the indent of the line that
    // follows, so callers append that line's text directly. The leading line break leaves a blank
    // line, as the text before it has already ended its own line.
    static std::wstring Settings(const wchar_t* version) {
        return std::wstring(L"\r\nVersion ") + version +
               L" (setting HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\VO4Launcher\\Settings, value " +
               version + L"):\r\n    ";
    }
};

// The command alone is enough here: no uninstall entry is written, yet the check succeeds, because
// the command starts the very program that is running.
TEST_F(Win32Check, EveryLineIsRightWhenLinksWork) {
    SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\open\\command", nullptr, ours_);
    // One version missing and one present, so the single box shows both forms of a version's part.
    // The missing one does not make the check fail.
    Install(kNotInstalled, game_);
    const Outcome outcome = Check();
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_EQ(outcome.processes, 1u);  // nothing started
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].title, kTitle);
    EXPECT_EQ(outcome.boxes[0].icon, L"information");
    EXPECT_FALSE(outcome.boxes[0].asksYesOrNo);
    // Compared whole, not searched, so any change in wording, order, spacing or line breaks shows
    // up here. The other tests look mostly for fragments.
    EXPECT_EQ(outcome.boxes[0].text,
              L"vo4:// links\r\nThis program: " + exe_ +
                  L"\r\nYour vo4 command (HKEY_CURRENT_USER\\Software\\Classes\\vo4):\r\n    " + ours_ +
                  L"\r\n    It starts this program.\r\n"
                  L"Windows' own choice (UserChoice): none\r\n"
                  L"Machine-wide vo4 key (HKEY_LOCAL_MACHINE): none\r\n"
                  L"Links reach this program.\r\n" +
                  Settings(L"1.23") + L"Not installed: its setting is \"not-available\" or missing.\r\n" +
                  Settings(L"1.24") + L"Stored command: " + game_ + L"\r\n    Program: " + game_ + L"\r\n    Line: " +
                  wintest::AsStarted(game_, L" -connect <host>:<port> -password=<password>") +
                  L"\r\n    Passwords: any (the line reaches the game unchanged)\r\n"
                  L"\r\nNo password is shown: <host>, <port> and <password> stand for a link's values.");
}

// Each way a link may not reach us, and each way a version may not start:
// the line that says why, and no change without the player's yes.
TEST_F(Win32Check, NamesTheCauseOfEachBrokenCaseAndChangesNothingWithoutAYes) {
    // Declared outside the loop because the last case stores its path and the check must find the
    // file when that case runs.
    const wintest::ScopedBatchWrapper wrapper(L"vo4checkwrapper", game_);
    const std::wstring gone = folder_ + L"\\gone\\VO4Launcher.exe";
    const std::wstring other = L"\"" + game_ + L"\" \"%1\"";
    // Each row describes a registry state and the fragments its box must contain. The fragments
    // include indents and line breaks where position matters, so a match also shows that a line
    // stands in its place.
    const struct {
        const char* name;
        std::wstring user, choice, machine;  // commands; empty: no key
        std::wstring stored123, stored124;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"no vo4 key anywhere",
         L"",
         L"",
         L"",
         game_,
         kNotInstalled,
         {L"Your vo4 command (HKEY_CURRENT_USER\\Software\\Classes\\vo4):\r\n    none\r\n",
          L"Links do not reach this program.\r\n"}},
        {"another program took the scheme",
         other,
         L"",
         L"",
         game_,
         game_,
         {L"    " + other + L"\r\n    It starts " + game_ + L", not this program.\r\n",
          L"Links do not reach this program.\r\n"}},
        {"the command names a copy that is gone",
         L"\"" + gone + L"\" \"%1\"",
         L"",
         L"",
         game_,
         game_,
         {L"    It names " + gone + L", which is not there.\r\n"}},
        {"Windows' own choice names another program",
         ours_,
         other,
         L"",
         game_,
         game_,
         {L"Windows' own choice (UserChoice): Other.vo4, whose command is " + other + L"\r\n    It starts " + game_ +
              L", not this program.\r\n",
          L"Links do not reach this program: Windows' own choice names Other.vo4. Choose VO4 Launcher for VO4 in "
          L"Windows' settings (Default apps, by link type).\r\n"}},
        {"versions: a game gone, a batch file, a folder",
         L"",
         L"",
         L"",
         folder_ + L"\\gone\\vo4.exe",
         wrapper.path(),
         {Settings(L"1.23") + L"Stored command: " + folder_ +
              L"\\gone\\vo4.exe\r\n    Would not start: no program it names is there. A link shows \"" +
              mdlLauncher::messages::kGameGone + L"\"\r\n",
          L"Program: " + wrapper.path() + L"\r\n",
          L"Passwords: simple ones only (ASCII letters, digits and . _ - +): '" + wrapper.path() +
              L"' is not a Windows program\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a case would inherit the keys of the one before: a UserChoice left from
        // the fourth row would change the verdict of the fifth.
        Clean();
        if (!c.user.empty()) SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\open\\command", nullptr, c.user);
        if (!c.choice.empty()) {
            // The choice takes two steps to resolve: UserChoice holds just a ProgId, and the
            // command is read from the class of that name. Both must exist for the box to name the
            // program behind Other.vo4.
            SetText(HKEY_CURRENT_USER, kUserChoice + L"\\UserChoice", L"ProgId", L"Other.vo4");
            SetText(HKEY_CURRENT_USER, L"Software\\Classes\\Other.vo4\\shell\\open\\command", nullptr, c.choice);
        }
        if (!c.machine.empty()) SetText(HKEY_LOCAL_MACHINE, kScheme + L"\\shell\\open\\command", nullptr, c.machine);
        Install(c.stored123, c.stored124);
        // The repair is offered because this entry leads to an existing program; with no such
        // entry the box tells the player to run the setup instead.
        Installed();
        // Taken after the whole state is set up and right before the run, so that any difference
        // afterwards comes from the check.
        const std::map<std::wstring, std::wstring> before = EverythingTouched();
        const Outcome outcome = Check(IDNO);
        // A declined repair leaves the links broken, and the exit code says so; 0 is kept for
        // links that work when the check ends.
        EXPECT_EQ(outcome.exitCode, 1u);
        EXPECT_EQ(outcome.processes, 1u);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].title, kTitle);
        EXPECT_EQ(outcome.boxes[0].icon, L"information");
        EXPECT_TRUE(outcome.boxes[0].asksYesOrNo);
        const std::wstring& text = outcome.boxes[0].text;
        // Both the wanted fragment and the full text are printed on failure, since the position
        // alone would not show what differs.
        for (const std::wstring& line : c.lines) EXPECT_NE(text.find(line), std::wstring::npos) << line << text;
        EXPECT_NE(text.find(L"Make this program open vo4:// links, as its setup does?"), std::wstring::npos);
        EXPECT_EQ(EverythingTouched(), before);
    }
}

// Follows a repair from another program's key to ours, then checks again to show that the result
// is stable.
TEST_F(Win32Check, ARepairRegistersThisProgramAndKeepsAnothersKeyWhole) {
    const std::wstring other = L"\"" + game_ + L"\" \"%1\"";
    SetText(HKEY_CURRENT_USER, kScheme, nullptr, L"URL:Other Protocol");
    SetText(HKEY_CURRENT_USER, kScheme, L"URL Protocol", L"");
    SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\open\\command", nullptr, other);
    // A verb other than open, to show that the repair writes its own values over the key and
    // leaves the rest: it is expected again below, next to our command.
    SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\edit\\command", nullptr, L"notepad.exe \"%1\"");
    // Must be read before the repair changes the key; it is the reference for the kept copy, both
    // right after the repair and after the second check.
    const std::map<std::wstring, std::wstring> others = ValuesUnder(kScheme);
    Install(kNotInstalled, game_);
    Installed();

    const Outcome repaired = Check(IDYES);
    EXPECT_EQ(repaired.exitCode, 0u);
    // The first box is the question, the second the report of what was done.
    ASSERT_EQ(repaired.boxes.size(), 2u);
    EXPECT_TRUE(repaired.boxes[0].asksYesOrNo);
    EXPECT_EQ(repaired.boxes[1].title, kTitle);
    EXPECT_EQ(repaired.boxes[1].text, L"Kept the vo4 key of " + game_ +
                                          L", to give back when VO4 Launcher is uninstalled.\r\n"
                                          L"Your vo4 command is now " +
                                          ours_ + L".\r\nvo4:// links now reach this program.");
    // Written as the installer writes it; the other program's key kept whole.
    EXPECT_EQ(ValuesUnder(kScheme), (std::map<std::wstring, std::wstring>{
                                        {L"\\", L"1:URL:VO4 Protocol"},
                                        {L"\\URL Protocol", L"1:"},
                                        {L"\\DefaultIcon\\", L"1:\"" + exe_ + L"\",0"},
                                        {L"\\shell\\edit\\command\\", L"1:notepad.exe \"%1\""},
                                        {L"\\shell\\open\\command\\", L"1:" + ours_},
                                    }));
    // Equality of the whole maps means the copy has lost nothing, the edit verb and the empty URL
    // Protocol value included, and has gained nothing.
    EXPECT_EQ(ValuesUnder(kUninstall + L"\\PreviousVo4"), others);
    // Type 4 is REG_DWORD, and its four bytes appear as two UTF-16 units, low half first, so this
    // is the number 2. The explicit length of 4 keeps the final zero unit, which a plain literal
    // would lose. Were the value missing, the lookup would give an empty string and the comparison
    // would fail.
    EXPECT_EQ(ValuesUnder(kUninstall)[L"\\PreviousVo4Saved"], std::wstring(L"4:\x0002\0", 4));
    // Besides the vo4 key, the repair registers a class of our own and points the program's
    // Capabilities at it.
    EXPECT_EQ(ValuesUnder(L"Software\\Classes\\VO4Launcher.vo4")[L"\\shell\\open\\command\\"], L"1:" + ours_);
    EXPECT_EQ(ValuesUnder(L"Software\\VO4Launcher\\Capabilities")[L"\\URLAssociations\\vo4"], L"1:VO4Launcher.vo4");

    // Now the check finds nothing to mend, and a second repair is never
    // offered; what was kept stays as it was.
    const Outcome after = Check(IDYES);
    EXPECT_EQ(after.exitCode, 0u);
    ASSERT_EQ(after.boxes.size(), 1u);
    EXPECT_FALSE(after.boxes[0].asksYesOrNo);
    EXPECT_EQ(ValuesUnder(kUninstall + L"\\PreviousVo4"), others);
}

// The repair takes vo4 over as the setup does: what holds it then is what
// the uninstaller gives back, so a program that took vo4 from us since the
// last repair is the one kept; no key at all keeps nothing.
TEST_F(Win32Check, ARepairKeepsWhatHoldsVo4NowInPlaceOfWhatWasKeptBefore) {
    // Three repairs in a row, each meeting a different holder of vo4: a first program, a second
    // one, then none. Clean is not called between them, because what the earlier repair kept has
    // to be there for the next to replace.
    Install(kNotInstalled, game_);
    Installed();
    SetText(HKEY_CURRENT_USER, kScheme, nullptr, L"URL:First Protocol");
    SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\open\\command", nullptr, L"\"" + game_ + L"\" \"%1\"");
    ASSERT_EQ(Check(IDYES).exitCode, 0u);

    // Removes our key entirely before the second program's is written, so that no value of ours,
    // such as DefaultIcon, ends up in the reference snapshot.
    RegDeleteTreeW(HKEY_CURRENT_USER, kScheme.c_str());
    SetText(HKEY_CURRENT_USER, kScheme, nullptr, L"URL:Second Protocol");
    SetText(HKEY_CURRENT_USER, kScheme, L"URL Protocol", L"");
    // A value the first program did not have. Together with the comparison of whole maps it shows
    // that the second key was kept in full and not mixed with the first.
    SetText(HKEY_CURRENT_USER, kScheme, L"secondOnly", L"the second program's");
    SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\open\\command", nullptr, L"\"C:\\Second\\second.exe\" \"%1\"");
    const std::map<std::wstring, std::wstring> second = ValuesUnder(kScheme);
    ASSERT_EQ(Check(IDYES).exitCode, 0u);
    EXPECT_EQ(ValuesUnder(kUninstall + L"\\PreviousVo4"), second);
    EXPECT_EQ(ValuesUnder(kUninstall)[L"\\PreviousVo4Saved"], std::wstring(L"4:\x0002\0", 4));

    RegDeleteTreeW(HKEY_CURRENT_USER, kScheme.c_str());
    // With no vo4 key the repair still succeeds, and it must also clear the older copy and its
    // mark; otherwise an uninstall could bring back a program that no longer held vo4.
    ASSERT_EQ(Check(IDYES).exitCode, 0u);
    EXPECT_TRUE(ValuesUnder(kUninstall + L"\\PreviousVo4").empty());
    EXPECT_EQ(ValuesUnder(kUninstall).count(L"\\PreviousVo4Saved"), 0u);
}

// A copy of the program elsewhere, as a player's Downloads folder holds one.
class DownloadedCopy {
public:
    // Copies the program into a folder of its own under the temporary directory. The process id in
    // the name keeps test processes running at the same time apart. GetTempPathW returns a path
    // that ends in a backslash, so none is added. The copy is checked with EXPECT_TRUE because
    // gtest's ASSERT macros return from the function, which a constructor does not allow.
    explicit DownloadedCopy(const std::wstring& exe) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"vo4downloads" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        path_ = folder_ + L"\\VO4Launcher.exe";
        EXPECT_TRUE(CopyFileW(exe.c_str(), path_.c_str(), FALSE));
    }
    // The file goes first, since RemoveDirectoryW removes only an empty folder.
    ~DownloadedCopy() {
        DeleteFileW(path_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    // Not copyable, because two objects would own the same file and the first one destroyed would
    // delete it under the other.
    DownloadedCopy(const DownloadedCopy&) = delete;
    DownloadedCopy& operator=(const DownloadedCopy&) = delete;
    const std::wstring& path() const { return path_; }

private:
    std::wstring folder_, path_;
};

// Run from a copy that is not the installed one: links that reach the
// installed program are fine, whatever spelling names it; a repair points
// them at the installed program, never at the copy.
TEST_F(Win32Check, ACopyElsewhereNeverPointsLinksAtItself) {
    // Here the running program and the installed one differ, so three outcomes are told apart:
    // links that reach the installed program, another program, or the running copy.
    const DownloadedCopy copy(exe_);
    const std::wstring other = L"\"" + game_ + L"\" \"%1\"";
    // The same file in lower case, such as "vo4launcher.exe" for "VO4Launcher.exe". Windows paths
    // ignore case, so a check that compared the strings exactly would wrongly offer a repair.
    std::wstring lower = exe_;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
    const struct {
        const char* name;
        std::wstring user;
    } reach[] = {{"as the setup wrote it", ours_}, {"in another spelling", L"\"" + lower + L"\" \"%1\""}};
    for (const auto& c : reach) {
        SCOPED_TRACE(c.name);
        Clean();
        SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\open\\command", nullptr, c.user);
        Install(kNotInstalled, game_);
        Installed();
        const std::map<std::wstring, std::wstring> before = EverythingTouched();
        // IDYES again, so that a repair offered by mistake would be carried out and show up in the
        // comparison of the registry below.
        const Outcome outcome = Check(IDYES, copy.path());
        EXPECT_EQ(outcome.exitCode, 0u);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_FALSE(outcome.boxes[0].asksYesOrNo);
        const std::wstring& text = outcome.boxes[0].text;
        EXPECT_NE(text.find(L"This program: " + copy.path() + L"\r\nThe installed VO4 Launcher: " + exe_ + L"\r\n"),
                  std::wstring::npos)
            << text;
        EXPECT_NE(text.find(L"Links reach VO4 Launcher, installed as " + exe_ + L".\r\n"), std::wstring::npos) << text;
        EXPECT_EQ(EverythingTouched(), before);
    }

    Clean();
    SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\open\\command", nullptr, other);
    const std::map<std::wstring, std::wstring> others = ValuesUnder(kScheme);
    Install(kNotInstalled, game_);
    Installed();
    const Outcome repaired = Check(IDYES, copy.path());
    EXPECT_EQ(repaired.exitCode, 0u);
    ASSERT_EQ(repaired.boxes.size(), 2u);
    EXPECT_NE(repaired.boxes[0].text.find(L"Links do not reach the installed VO4 Launcher.\r\n"), std::wstring::npos);
    EXPECT_NE(repaired.boxes[0].text.find(L"Make VO4 Launcher, installed as " + exe_ +
                                          L", open vo4:// links, as its setup does?"),
              std::wstring::npos)
        << repaired.boxes[0].text;
    // The ending speaks of VO4 Launcher, not of "this program" as in a repair run from the
    // installed file, because here the running program is not the one the links now start.
    EXPECT_EQ(repaired.boxes[1].text, L"Kept the vo4 key of " + game_ +
                                          L", to give back when VO4 Launcher is uninstalled.\r\n"
                                          L"Your vo4 command is now " +
                                          ours_ + L".\r\nvo4:// links now reach VO4 Launcher.");
    // ours_ and exe_ name the installed file, so these two lines prove that neither the command
    // nor the icon took the copy's path.
    EXPECT_EQ(ValuesUnder(kScheme)[L"\\shell\\open\\command\\"], L"1:" + ours_);
    EXPECT_EQ(ValuesUnder(kScheme)[L"\\DefaultIcon\\"], L"1:\"" + exe_ + L"\",0");
    EXPECT_EQ(ValuesUnder(kUninstall + L"\\PreviousVo4"), others);

    // Links that reach the copy itself (an earlier repair from it) go back
    // to the installed program; the copy's key is ours, so nothing is kept.
    Clean();
    SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\open\\command", nullptr, L"\"" + copy.path() + L"\" \"%1\"");
    Install(kNotInstalled, game_);
    Installed();
    const Outcome back = Check(IDYES, copy.path());
    EXPECT_EQ(back.exitCode, 0u);
    ASSERT_EQ(back.boxes.size(), 2u);
    // "This program" is the running copy, so the command line reads as a success, while the
    // verdict below still asks for a repair because the installed program is not the one reached.
    EXPECT_NE(back.boxes[0].text.find(L"    It starts this program.\r\nWindows' own choice"), std::wstring::npos)
        << back.boxes[0].text;
    EXPECT_NE(back.boxes[0].text.find(L"Links reach this copy, not the installed VO4 Launcher.\r\n"),
              std::wstring::npos)
        << back.boxes[0].text;
    EXPECT_EQ(back.boxes[1].text, L"Your vo4 command is now " + ours_ + L".\r\nvo4:// links now reach VO4 Launcher.");
    EXPECT_EQ(ValuesUnder(kScheme)[L"\\shell\\open\\command\\"], L"1:" + ours_);
    EXPECT_EQ(ValuesUnder(kUninstall).count(L"\\PreviousVo4Saved"), 0u);
    EXPECT_TRUE(ValuesUnder(kUninstall + L"\\PreviousVo4").empty());
}

// With no install, or an entry whose folder holds no program, the box says
// to run the setup and offers nothing that would write our entry.
TEST_F(Win32Check, WithNothingInstalledTheBoxSaysToRunTheSetupAndWritesNothing) {
    const DownloadedCopy copy(exe_);
    const std::wstring other = L"\"" + game_ + L"\" \"%1\"";
    // The rows vary three things independently of the result: who holds vo4, what the entry says,
    // and which file runs. The outcome has to be the same for all of them.
    const struct {
        const char* name;
        std::wstring user, installLocation;  // empty: none
        bool copyRuns;
    } cases[] = {
        {"no vo4 key, no entry", L"", L"", false},
        {"another program's key, no entry", other, L"", false},
        {"another program's key, from a copy", other, L"", true},
        {"an entry whose folder holds no program", other, folder_ + L"\\gone", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        if (!c.user.empty()) SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\open\\command", nullptr, c.user);
        // The guard matters: Installed with an empty string writes the built program's folder,
        // which would turn a row without an entry into a working install.
        if (!c.installLocation.empty()) Installed(c.installLocation);
        Install(kNotInstalled, game_);
        const std::map<std::wstring, std::wstring> before = EverythingTouched();
        const Outcome outcome = Check(IDYES, c.copyRuns ? copy.path() : exe_);
        EXPECT_EQ(outcome.exitCode, 1u);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_FALSE(outcome.boxes[0].asksYesOrNo);
        const std::wstring& text = outcome.boxes[0].text;
        EXPECT_NE(text.find(L"Links do not reach this program.\r\n"), std::wstring::npos) << text;
        EXPECT_NE(text.find(L"\r\n\r\nVO4 Launcher is not installed: run its setup (VO4Launcher-<version>-setup.exe), "
                            L"which makes vo4:// links open it."),
                  std::wstring::npos)
            << text;
        // Both forms of the repair question begin with this word, whether they name this program
        // or the installed one, so one search rules out both.
        EXPECT_EQ(text.find(L"Make "), std::wstring::npos);
        EXPECT_EQ(EverythingTouched(), before);
    }
}

// A vo4 key the registry will not let us write: said before anything is
// kept, and nothing changes.
TEST_F(Win32Check, ARefusedWriteIsSaidAndLeavesNothingHalfWritten) {
    const std::wstring other = L"\"" + game_ + L"\" \"%1\"";
    // The lock is tried on the vo4 key itself and on the command key deep below it. In the second
    // case the top key still accepts writes, so a repair that found the refusal only on reaching
    // the command would already have changed something.
    for (const std::wstring& locked : {kScheme, kScheme + L"\\shell\\open\\command"}) {
        SCOPED_TRACE(locked);
        Clean();
        SetText(HKEY_CURRENT_USER, kScheme, nullptr, L"URL:Other Protocol");
        SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\open\\command", nullptr, other);
        Install(kNotInstalled, game_);
        Installed();
        // Locked only after its values are in place, as SetText would be refused from here on. The
        // key stays readable, so the snapshots and the check itself still work.
        Lock(locked);
        const std::map<std::wstring, std::wstring> before = EverythingTouched();
        const Outcome outcome = Check(IDYES);
        EXPECT_EQ(outcome.exitCode, 1u);
        // The question still comes, and the refusal is reported in a second box after the yes.
        ASSERT_EQ(outcome.boxes.size(), 2u);
        EXPECT_TRUE(outcome.boxes[0].asksYesOrNo);
        // The message names the exact key that refuses: for the second pass the path ends in
        // "\shell\open\command", not at vo4.
        EXPECT_EQ(outcome.boxes[1].text, L"Nothing was changed: the registry refuses writes to HKEY_CURRENT_USER\\" +
                                             locked + L", so vo4:// links still do not reach this program.");
        EXPECT_EQ(EverythingTouched(), before);
        // The uninstall entry itself is not locked, so a missing mark shows that the repair
        // stopped before keeping anything, not that it was unable to.
        EXPECT_EQ(ValuesUnder(kUninstall).count(L"\\PreviousVo4Saved"), 0u);
    }
}

// Under Wine `start` reads the machine-wide key: another program's there
// wins over ours, and the box says so instead of offering a repair that
// cannot change it.
TEST_F(Win32Check, AMachineWideKeyThatWinsUnderWineIsNamedAndNotRepairedOver) {
    const std::wstring other = L"\"" + game_ + L"\" \"%1\"";
    const struct {
        const char* name;
        // The second row has the right command in the user's classes and must still fail, which
        // shows that the verdict follows the key that wins and not merely the presence of ours.
        std::wstring user;
    } cases[] = {{"only a machine-wide key, another program's", L""}, {"ours in the user's classes too", ours_}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        if (!c.user.empty()) SetText(HKEY_CURRENT_USER, kScheme + L"\\shell\\open\\command", nullptr, c.user);
        SetText(HKEY_LOCAL_MACHINE, kScheme + L"\\shell\\open\\command", nullptr, other);
        Install(kNotInstalled, game_);
        // The install is complete, so the lack of a question below is due to the machine-wide key
        // and not to a missing program.
        Installed();
        const std::map<std::wstring, std::wstring> before = EverythingTouched();
        const Outcome outcome = Check(IDYES);
        EXPECT_EQ(outcome.exitCode, 1u);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_FALSE(outcome.boxes[0].asksYesOrNo);
        const std::wstring& text = outcome.boxes[0].text;
        EXPECT_NE(text.find(L"Machine-wide vo4 key (HKEY_LOCAL_MACHINE): " + other + L"\r\n    It starts " + game_ +
                            L", not this program.\r\n"),
                  std::wstring::npos)
            << text;
        EXPECT_NE(
            text.find(L"Links do not reach this program: under Wine the machine-wide vo4 key "
                      L"(HKEY_LOCAL_MACHINE\\Software\\Classes\\vo4) wins, and it does not start VO4 Launcher. No "
                      L"repair here can change that: links reach VO4 Launcher once that program's uninstall "
                      L"takes its key away.\r\n"),
            std::wstring::npos)
            << text;
        EXPECT_EQ(EverythingTouched(), before);
    }
}

}  // namespace
