// VO4Launcher.exe from the outside, under Wine: the settings as the installer
// writes them, exact command lines, the game started or the boxes shown.
#include <gtest/gtest.h>
#include <windows.h>

#include "GameLineProperty.h"
#include "Messages.h"
#include "SentLinks.h"
#include "win32/WinTestSupport.h"

namespace {

using Args = std::vector<std::wstring>;
using wintest::SeenBox;

namespace messages = mdlLauncher::messages;
const std::wstring kErrorTitle = messages::kErrorTitle;
// A version with this value is answered with the NoSuchVersion box, the same as when no settings
// exist. A path whose file is gone is a different case and gets kGameGone.
const std::wstring kNotInstalled = L"not-available";

class Win32EndToEnd : public testing::Test {
protected:
    wintest::ScopedSettings settings_{L"VO4Launcher"};
    wintest::TempFile record_;
    wintest::ScopedEnvironment recordVar_{L"VO4_STANDIN_RECORD", record_.path()};
    const std::wstring exe_ = wintest::WindowsPath(LAUNCHER);
    const std::wstring game_ = wintest::WindowsPath(GAME_STANDIN);

    // Writes both versions on each call, so a loop over cases carries no stored path over from the
    // case before.
    void Install(const std::wstring& path123, const std::wstring& path124) {
        settings_.Set(L"Settings", L"1.23", path123);
        settings_.Set(L"Settings", L"1.24", path124);
    }
    // The argument text goes in as it stands, after the quoted program path. Whether the link is
    // quoted is therefore up to the caller, and the tests use both ways.
    wintest::Outcome Open(const std::wstring& argumentText) {
        return wintest::RunAndWatch(L"\"" + exe_ + L"\" " + argumentText, true);
    }
};

TEST_F(Win32EndToEnd, StartsTheRequestedVersionConnectedToTheServer) {
    Install(kNotInstalled, game_);
    const wintest::Outcome outcome = Open(L"\"vo4://secret@play.example.net:2302/1.24\"");
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty());
    // The record is written by the game's process, not by the launcher, so it is waited for rather
    // than read straight after Open.
    const Args record = wintest::WaitForRecord(record_.path());
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[0], wintest::AsStarted(game_, L" -connect play.example.net:2302 -password=secret"));
    EXPECT_EQ(Args(record.begin() + 1, record.end()),
              (Args{game_, L"-connect", L"play.example.net:2302", L"-password=secret"}));
}

// The link is passed unquoted on purpose. The bare quote is dropped, so p"a ss -x becomes the
// password pa ss -x, and what follows the version (" more") is ignored. The host keeps its blank,
// and neither -x nor -y turns into an option of its own.
TEST_F(Win32EndToEnd, BlanksInTheLinkReachTheGameAsOneArgument) {
    Install(game_, kNotInstalled);
    const wintest::Outcome outcome = Open(L"vo4://p\"a ss -x@h\u00e9 -y:1/1.23 more");
    EXPECT_EQ(outcome.exitCode, 0u);
    const Args record = wintest::WaitForRecord(record_.path());
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(Args(record.begin() + 1, record.end()),
              (Args{game_, L"-connect", L"h\u00e9 -y:1", L"-password=pa ss -x"}));
}

TEST_F(Win32EndToEnd, DecodesLinksAsBrowsersSendThem) {
    Install(kNotInstalled, game_);
    for (const testlinks::SentLink& c : testlinks::kSentLinks) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.sent)));
        // Without this, WaitForRecord could return the record of the link before, and a launcher
        // that started nothing would still pass.
        DeleteFileW(record_.path().c_str());
        const wintest::Outcome outcome = Open(L"\"" + std::wstring(c.sent) + L"\"");
        EXPECT_TRUE(outcome.boxes.empty());
        const Args record = wintest::WaitForRecord(record_.path());
        ASSERT_EQ(record.size(), 5u);
        // Skips two entries, the raw line and the program's path, which do not depend on the link.
        EXPECT_EQ(Args(record.begin() + 2, record.end()),
                  (Args{L"-connect", c.hostAndPort, std::wstring(L"-password=") + c.password}));
    }
}

TEST_F(Win32EndToEnd, ALinkThatCannotPassAsACommandLineIsRefused) {
    // The stored command's own arguments make the game's line longer than
    // Windows takes, while the launcher's own line still fits.
    const std::wstring longCommand = game_ + L" -" + std::wstring(20000, L'x');
    // The control characters sit in the password, the host and the port in turn, so a check of one
    // part alone would not pass. In the last case, 20000 stored characters and a password of 13000
    // make over 33000, past the 32767 that CreateProcessW takes, while the link alone stays well
    // under it.
    const struct {
        std::wstring stored, link;
    } cases[] = {
        // A decoded control character, anywhere.
        {game_, L"vo4://se%00cret@h:1/1.24"},
        {game_, L"vo4://se%0Acret@h:1/1.24"},
        {game_, L"vo4://se%0Dcret@h:1/1.24"},
        {game_, L"vo4://p@h%09x:1/1.24"},
        {game_, L"vo4://p@h:1%1B/1.24"},
        {game_, L"vo4://se%7Fcret@h:1/1.24"},
        {longCommand, L"vo4://" + std::wstring(13000, L'p') + L"@h:1/1.24"},
    };
    for (const auto& c : cases) {
        Install(kNotInstalled, c.stored);
        const wintest::Outcome outcome = Open(c.link);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].text, testlinks::kRefusedPrompt);
        // The count includes the launcher itself, so one means that no other process was seen.
        EXPECT_EQ(outcome.processes, 1u);  // nothing started
    }
}

TEST_F(Win32EndToEnd, AStoredPathWithBlanksGoesInUnquotedAndWindowsStillFindsIt) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test runs at the same time out of each other's folder.
    const std::wstring folder = std::wstring(temp) + L"VO4 Game " + std::to_wstring(GetCurrentProcessId());
    const std::wstring game = folder + L"\\vo4.exe";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(game_.c_str(), game.c_str(), FALSE));
    Install(kNotInstalled, game);
    Open(L"vo4://h:1/1.24");
    const Args record = wintest::WaitForRecord(record_.path());
    // Removed before the assertions below, since a failing ASSERT leaves the test at once and
    // would leave the folder behind.
    DeleteFileW(game.c_str());
    RemoveDirectoryW(folder.c_str());
    // The count depends on who splits the line. Unquoted, the two blanks in "VO4 Game <id>" break
    // the path into three arguments, and quoted it stays one. So only the last three entries are
    // compared, and at least four are needed to have them apart from the line itself.
    ASSERT_GE(record.size(), 4u);
    // Windows hands the game the line as built; Wine quotes the module it found.
    const std::wstring tail = L" -connect h:1 -password=";
    EXPECT_TRUE(record[0] == game + tail || record[0] == L"\"" + game + L"\"" + tail)
        << testing::PrintToString(record[0]);
    EXPECT_EQ(Args(record.end() - 3, record.end()), (Args{L"-connect", L"h:1", L"-password="}));
}

TEST_F(Win32EndToEnd, AnUnquotedStoredPathStartsThatFileNotOnePlantedAtABlank) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring games = std::wstring(temp) + L"vo4planted" + std::to_wstring(GetCurrentProcessId()) + L"\\Games";
    const std::wstring real = games + L"\\VO4 1.24\\vo4.exe", planted = games + L"\\VO4.exe";
    // CreateDirectoryW makes one level at a time, so the folders are made from the outside in. The
    // end of the test removes them from the inside out, because RemoveDirectoryW takes only empty
    // ones.
    CreateDirectoryW(games.substr(0, games.rfind(L'\\')).c_str(), nullptr);
    CreateDirectoryW(games.c_str(), nullptr);
    CreateDirectoryW((games + L"\\VO4 1.24").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(game_.c_str(), real.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(game_.c_str(), planted.c_str(), FALSE));
    const struct {
        std::wstring stored, started;
        Args arguments;
    } cases[] = {
        // Windows' own search would try C:\...\Games\VO4.exe first.
        {real, real, {L"-connect", L"h:1", L"-password=se cret"}},
        // A stored value with arguments of its own keeps Windows' search.
        {planted + L" -windowed", planted, {L"-windowed", L"-connect", L"h:1", L"-password=se cret"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        DeleteFileW(record_.path().c_str());
        Install(kNotInstalled, c.stored);
        EXPECT_TRUE(Open(L"vo4://se%20cret@h:1/1.24").boxes.empty());
        const Args record = wintest::WaitForRecord(record_.path());
        ASSERT_GE(record.size(), 4u);
        // Compared from the end, since the blank in the real path may split it into several
        // arguments. The longest expected list has four entries, which the check above guarantees
        // are there.
        EXPECT_EQ(Args(record.end() - static_cast<std::ptrdiff_t>(c.arguments.size()), record.end()), c.arguments);
        const Args module = wintest::WaitForRecord(record_.path() + L".module");
        ASSERT_EQ(module.size(), 1u);
        // File names on Windows ignore case, so the comparison does too. The two candidates still
        // differ, as only one lies in the "VO4 1.24" folder.
        EXPECT_EQ(CompareStringOrdinal(module[0].c_str(), -1, c.started.c_str(), -1, TRUE), CSTR_EQUAL)
            << testing::PrintToString(module[0]);
    }
    DeleteFileW((record_.path() + L".module").c_str());
    DeleteFileW(real.c_str());
    DeleteFileW(planted.c_str());
    RemoveDirectoryW((games + L"\\VO4 1.24").c_str());
    RemoveDirectoryW(games.c_str());
    RemoveDirectoryW(games.substr(0, games.rfind(L'\\')).c_str());
}

TEST_F(Win32EndToEnd, ShowsWhyItCannotStartTheGame) {
    const std::wstring folder = game_.substr(0, game_.find_last_of(L'\\'));
    const std::wstring noLink = messages::kNoLink;
    const std::wstring gone = messages::kGameGone;
    // Where a version is missing, the other one is installed, so the box must come from the
    // version asked for. The last case has a host that begins with a dash, which would stand as an
    // option on the game's line; it gets the refusal, with another title and no icon.
    const struct {
        std::wstring path123, path124, argumentText;
        SeenBox box;
    } cases[] = {
        {game_, game_, L"", {kErrorTitle, noLink, L"information"}},
        {game_, game_, L"\"\"", {kErrorTitle, noLink, L"information"}},
        {game_, kNotInstalled, L"vo4://h/1.24", {kErrorTitle, messages::NoSuchVersion(L"1.24"), L"information"}},
        {kNotInstalled, game_, L"vo4://h/1.23", {kErrorTitle, messages::NoSuchVersion(L"1.23"), L"information"}},
        {kNotInstalled, folder + L"\\gone\\vo4.exe", L"vo4://h/1.24", {kErrorTitle, gone, L"information"}},
        {kNotInstalled, L"", L"vo4://h/1.24", {kErrorTitle, gone, L"information"}},
        {kNotInstalled, game_, L"vo4://-exec/1.24", {L"VO4Launcher", testlinks::kRefusedPrompt, L"none"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argumentText));
        Install(c.path123, c.path124);
        const wintest::Outcome outcome = Open(c.argumentText);
        // A box that explains why nothing starts still ends with status 0. Status 1 is kept for
        // the malformed links tested further down.
        EXPECT_EQ(outcome.exitCode, 0u);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].title, c.box.title);
        EXPECT_EQ(outcome.boxes[0].text, c.box.text);
        EXPECT_EQ(outcome.boxes[0].icon, c.box.icon);
        EXPECT_EQ(outcome.processes, 1u);  // nothing started
    }
}

// Every stored form that reaches cmd, start or PowerShell, against Wine's
// own: a link with anything but simple texts is refused before anything
// starts, and a simple one still reaches the game through the form.
TEST_F(Win32EndToEnd, AFormThatMayReadTheLinkAgainGetsOnlySimpleTexts) {
    const wintest::ScopedBatchWrapper wrapper(L"vo4wrapper", game_);
    const std::wstring folder = wrapper.path().substr(0, wrapper.path().find_last_of(L'\\'));
    const std::wstring shortcut = folder + L"\\VO4 bat.lnk";
    // The helper takes the shortcut's path and then its target. Its success is asserted because
    // the start.exe form below would test nothing without the shortcut.
    ASSERT_EQ(wintest::RunAndWatch(L"\"" + wintest::WindowsPath(MAKE_SHORTCUT) + L"\" \"" + shortcut + L"\" \"" +
                                   wrapper.path() + L"\"")
                  .exitCode,
              0u);
    const struct {
        std::wstring stored;
        bool reachesGame;  // Wine's PowerShell is a stub that starts nothing
    } forms[] = {
        {wrapper.path(), true},
        {L"\"" + wrapper.path() + L"\" -windowed", true},
        {L"C:\\windows\\command\\start.exe \"" + shortcut + L"\"", true},
        {L"start.exe /wait " + folder + L"\\start-vo4", true},
        {L"C:\\windows\\system32\\cmd.exe /c \"" + wrapper.path() + L"\"", true},
        {L"powershell.exe -Command \"& '" + game_ + L"'\"", false},
    };
    // 9000 letters are simple text, but more than the 8191 characters cmd takes in one line and
    // far fewer than CreateProcessW's limit. Only the length can be the reason for this refusal.
    const std::wstring tooLong = L"vo4://" + std::wstring(9000, L'a') + L"@h:1/1.24";
    std::wstring encodedCanary;  // as a browser sends it
    // Only the backslash is encoded: C:\a becomes C:%5Ca.
    for (const wchar_t c : wrapper.canary()) encodedCanary += c == L'\\' ? std::wstring(L"%5C") : std::wstring(1, c);
    // Each form gets the first three; the batch file, which every other
    // form ends in here, all of them.
    const std::wstring attacks[] = {
        L"vo4://x%26echo.PWNED%3E%3E" + encodedCanary + L"@h.example/1.24",
        L"vo4://x;Start-Process%20calc@h.example/1.24",
        L"vo4://se%20cret@h/1.24",
        L"vo4://x&echo pwned>" + wrapper.canary() + L"&@h/1.24",
        L"vo4://%25PATH%25@h/1.24",
        L"vo4://h:1|echo>" + wrapper.canary() + L"/1.24",
        tooLong,
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(testing::PrintToString(form.stored));
        Install(kNotInstalled, form.stored);
        // The address comparison works because form is a reference into the array; with a copy it
        // would not match. The first form gets all seven links and the other five get three each,
        // 22 in all.
        for (std::size_t i = 0; i < std::size(attacks) && (i < 3 || &form == &forms[0]); ++i) {
            const std::wstring& link = attacks[i];
            // Cut to 60 characters so that the 9000-letter link does not flood a failure message.
            SCOPED_TRACE(testing::PrintToString(link.substr(0, 60)));
            const wintest::Outcome outcome = Open(link);
            ASSERT_EQ(outcome.boxes.size(), 1u);
            EXPECT_EQ(outcome.boxes[0].title, L"VO4Launcher");
            EXPECT_EQ(outcome.boxes[0].text, testlinks::kRefusedPrompt);
            EXPECT_EQ(outcome.processes, 1u);  // nothing started, each waited for
        }
        // Looked at once after all of this form's links. No record means the game never ran, and
        // no canary file means no shell carried out the echo in a link.
        EXPECT_FALSE(wintest::FileExists(record_.path()));
        EXPECT_FALSE(wintest::FileExists(wrapper.canary()));
        // Leaves only after the refusals were checked, so the PowerShell form is still tested for
        // those.
        if (!form.reachesGame) continue;
        // The password uses a dot, a dash, an underscore, a plus and digits, so it also shows that
        // these count as simple.
        const wintest::Outcome plain = Open(L"\"vo4://Se.cr-et_42+x@play.example.net:2302/1.24\"");
        EXPECT_TRUE(plain.boxes.empty());
        const Args record = wintest::WaitForRecord(record_.path());
        ASSERT_GE(record.size(), 4u);
        EXPECT_EQ(Args(record.end() - 3, record.end()),
                  (Args{L"-connect", L"play.example.net:2302", L"-password=Se.cr-et_42+x"}));
        // The next form expects no record after its refused links, so this one must be gone by
        // then.
        DeleteFileW(record_.path().c_str());
    }
    DeleteFileW(shortcut.c_str());
}

// The game is known by what it is, never by names it lacks: Wine's own
// wineconsole and winedbg (which start the rest of their line, a batch file
// through cmd), as Wine ships them and copied where a runner keeps its
// build; interpreters under the names their distributions ship; and any
// program given a file of its own. Each form is live: a simple link reaches
// the game through it. A stored game with an option that is no file is the
// game, and gets any text.
TEST_F(Win32EndToEnd, WinesOwnProgramsScriptsAndInterpretersAreNeverTheGame) {
    const wintest::ScopedBatchWrapper wrapper(L"vo4known", game_);
    const std::wstring folder = wrapper.path().substr(0, wrapper.path().find_last_of(L'\\'));
    std::vector<std::wstring> made;  // removed at the end, last first
    // Starts past the wrapper's own folder, which exists already, and stops at each backslash and
    // at the end. For Strawberry\perl\bin that makes Strawberry, then perl in it, then bin. Only
    // folders newly made are noted, so none is listed twice.
    const auto makeFolders = [&](const std::wstring& path) {
        for (std::size_t at = folder.size() + 1; at <= path.size(); ++at) {
            if (at == path.size() || path[at] == L'\\') {
                if (CreateDirectoryW(path.substr(0, at).c_str(), nullptr)) made.push_back(path.substr(0, at));
            }
        }
    };
    // Notes the folders before the file, which lets the removal in reverse order empty each folder
    // first. The target path is returned so that a form can be built around the call.
    const auto copy = [&](const std::wstring& from, const std::wstring& to) {
        makeFolders(to.substr(0, to.find_last_of(L'\\')));
        EXPECT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << testing::PrintToString(to);
        made.push_back(to);
        return to;
    };
    const auto write = [&](const std::wstring& path) {
        CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        made.push_back(path);
        return path;
    };
    const std::wstring script = write(folder + L"\\join.ahk"), list = write(folder + L"\\join.txt");
    std::vector<std::wstring> forms = {
        L"\"" + copy(game_, folder + L"\\AutoHotkey\\AutoHotkeyU64.exe") + L"\" " + script,
        copy(game_, folder + L"\\Strawberry\\perl\\bin\\wperl.exe") + L" " + write(folder + L"\\join.pl"),
        copy(game_, folder + L"\\Ruby32\\bin\\rubyw.exe") + L" " + write(folder + L"\\join.rb"),
        copy(game_, folder + L"\\Tools\\runner.exe") + L" " + list,
        folder + L"\\Tools\\runner.exe --list=" + list,
    };
    const std::string wineFolder = WINE_WINDOWS_FOLDER;
    if (!wineFolder.empty()) {
        const std::wstring wine = wintest::WindowsPath(wineFolder.c_str());
        forms.push_back(wine + L"\\wineconsole.exe " + wrapper.path());
        forms.push_back(wine + L"\\winedbg.exe " + wrapper.path());
        forms.push_back(
            copy(wine + L"\\wineconsole.exe", folder + L"\\lutris\\runners\\wine\\wine-ge-8-26-x86_64\\lib\\wine\\"
                                                       L"i386-windows\\wineconsole.exe") +
            L" " + wrapper.path());
    } else {
        // Fails the test without ending it, so the five forms above are still checked.
        ADD_FAILURE() << "Wine's own programs were not found when this was built";
    }
    std::wstring encodedCanary;  // as a browser sends it
    for (const wchar_t c : wrapper.canary()) encodedCanary += c == L'\\' ? std::wstring(L"%5C") : std::wstring(1, c);
    const std::wstring attacks[] = {
        L"vo4://x&echo.PWNED>>" + encodedCanary + L"@h.example/1.24",
        L"vo4://x%26echo.PWNED%3E%3E" + encodedCanary + L"@h.example/1.24",
        L"vo4://se%20cret@h/1.24",
    };
    for (const std::wstring& form : forms) {
        SCOPED_TRACE(testing::PrintToString(form));
        Install(kNotInstalled, form);
        for (const std::wstring& link : attacks) {
            SCOPED_TRACE(testing::PrintToString(link));
            const wintest::Outcome outcome = Open(link);
            ASSERT_EQ(outcome.boxes.size(), 1u);
            EXPECT_EQ(outcome.boxes[0].text, testlinks::kRefusedPrompt);
            EXPECT_EQ(outcome.processes, 1u);  // nothing started
        }
        EXPECT_FALSE(wintest::FileExists(wrapper.canary()));
        EXPECT_TRUE(Open(L"\"vo4://abc@h.example:2302/1.24\"").boxes.empty());
        const Args record = wintest::WaitForRecord(record_.path());
        ASSERT_GE(record.size(), 4u);
        EXPECT_EQ(Args(record.end() - 3, record.end()), (Args{L"-connect", L"h.example:2302", L"-password=abc"}));
        DeleteFileW(record_.path().c_str());
        // winedbg stays, its debuggee gone, until it is told to go.
        if (form.find(L"winedbg") != std::wstring::npos) wintest::RunAndWatch(L"taskkill.exe /f /im winedbg.exe");
    }

    // The same runner.exe was refused above with a --list= that names an existing file. Here
    // gone.txt was never made, so the command counts as the game and any text passes:
    // a%22b%20c%26d arrives as a"b c&d. An encoded quote is kept, unlike a bare one.
    Install(kNotInstalled, folder + L"\\Tools\\runner.exe -windowed --list=" + folder + L"\\gone.txt");
    EXPECT_TRUE(Open(L"\"vo4://a%22b%20c%26d@h:1/1.24\"").boxes.empty());
    const Args record = wintest::WaitForRecord(record_.path());
    ASSERT_GE(record.size(), 4u);
    EXPECT_EQ(Args(record.end() - 3, record.end()), (Args{L"-connect", L"h:1", L"-password=a\"b c&d"}));
    for (auto path = made.rbegin(); path != made.rend(); ++path) {
        // DeleteFileW fails on a folder, which then falls to RemoveDirectoryW. Going backwards,
        // each folder's contents are gone before its own turn.
        if (!DeleteFileW(path->c_str())) RemoveDirectoryW(path->c_str());
    }
}

// What CreateProcessW cannot start as it is, a shortcut or a text file, is
// said so, as Windows says it; Wine would start nothing and say success.
TEST_F(Win32EndToEnd, AStoredShortcutOrOtherFileThatIsNoProgramIsSaidSo) {
    // Used here only for its folder, where the shortcut and the text file are put; the batch file
    // is not run.
    const wintest::ScopedBatchWrapper wrapper(L"vo4shortcut", game_);
    const std::wstring folder = wrapper.path().substr(0, wrapper.path().find_last_of(L'\\'));
    const std::wstring shortcut = folder + L"\\VO4.lnk", text = folder + L"\\readme.txt";
    ASSERT_EQ(wintest::RunAndWatch(L"\"" + wintest::WindowsPath(MAKE_SHORTCUT) + L"\" \"" + shortcut + L"\" \"" +
                                   game_ + L"\"")
                  .exitCode,
              0u);
    CloseHandle(CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    for (const std::wstring& stored : {L"\"" + shortcut + L"\"", text}) {
        SCOPED_TRACE(testing::PrintToString(stored));
        Install(kNotInstalled, stored);
        const wintest::Outcome outcome = Open(L"vo4://secret@h/1.24");
        EXPECT_EQ(outcome.exitCode, 0u);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].title, L"VO4Launcher");
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // text begins and leaves the rest open.
        EXPECT_EQ(outcome.boxes[0].text.rfind(L"Run-Time Error5\r\n", 0), 0u) << outcome.boxes[0].text;
        // The shortcut is stored in quotes and the text file is not. The first character tells
        // which of the two bare paths the box must name.
        EXPECT_NE(outcome.boxes[0].text.find(stored.front() == L'"' ? shortcut : text), std::wstring::npos)
            << outcome.boxes[0].text;
        EXPECT_EQ(outcome.processes, 1u);  // nothing started
    }
    DeleteFileW(shortcut.c_str());
    DeleteFileW(text.c_str());
}

// Install is not called, so the test writes neither version's value. The box must be the same as
// for a version stored as not installed.
TEST_F(Win32EndToEnd, WithoutAnySettingsNoVersionIsInstalled) {
    const wintest::Outcome outcome = Open(L"vo4://h/1.24");
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].text, messages::NoSuchVersion(L"1.24"));
}

TEST_F(Win32EndToEnd, AMalformedLinkEndsWithTheUnhandledReportAndStatusOne) {
    Install(game_, game_);
    // The first link has a host but no version after it, the second not even the slashes. Each
    // ends in its own run-time error, with the error icon and status 1, although both versions are
    // installed.
    const struct {
        const wchar_t* link;
        const wchar_t* report;
    } cases[] = {
        {L"vo4://play.example.net", L"Run-time error '9':\r\n\r\nSubscript out of range"},
        {L"vo4:", L"Run-time error '5':\r\n\r\nInvalid procedure call or argument"},
    };
    for (const auto& c : cases) {
        const wintest::Outcome outcome = Open(c.link);
        EXPECT_EQ(outcome.exitCode, 1u);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxes[0].title, L"VO4Launcher");
        EXPECT_EQ(outcome.boxes[0].text, c.report);
        EXPECT_EQ(outcome.boxes[0].icon, L"error");
        EXPECT_EQ(outcome.processes, 1u);  // nothing started
    }
}

// Registered as an installer would; Wine reads URL protocols only from the
// machine-wide classes branch, where Windows also merges the per-user one.
class Win32LinkDispatch : public Win32EndToEnd {
protected:
    void SetUp() override {
        // The size is in bytes and includes the terminator: 16 characters and a null make 17, at
        // two bytes each 34.
        RegSetKeyValueW(HKEY_CLASSES_ROOT, L"vo4", nullptr, REG_SZ, L"URL:VO4 Protocol", 34);
        // Windows takes the key for a protocol because a value of this name is there. Its text is
        // empty, so the two bytes are the terminator alone.
        RegSetKeyValueW(HKEY_CLASSES_ROOT, L"vo4", L"URL Protocol", REG_SZ, L"", 2);
        // The quotes around %1 keep a link with blanks together as one argument.
        const std::wstring command = L"\"" + exe_ + L"\" \"%1\"";
        RegSetKeyValueW(HKEY_CLASSES_ROOT, L"vo4\\shell\\open\\command", nullptr, REG_SZ, command.c_str(),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    // Runs after a failed ASSERT too, so the registration does not reach the tests that follow.
    void TearDown() override { RegDeleteTreeW(HKEY_CLASSES_ROOT, L"vo4"); }
    // What `wine start <link>` does.
    static DWORD Start(const std::wstring& link) { return wintest::RunAndWatch(L"start.exe " + link).exitCode; }
};

TEST_F(Win32LinkDispatch, OpeningALinkStartsTheGame) {
    Install(kNotInstalled, game_);
    EXPECT_EQ(Start(L"vo4://secret@play.example.net:2302/1.24"), 0u);
    const Args record = wintest::WaitForRecord(record_.path());
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[0], wintest::AsStarted(game_, L" -connect play.example.net:2302 -password=secret"));
}

TEST_F(Win32LinkDispatch, OpeningALinkForAMissingVersionShowsItsBox) {
    Install(kNotInstalled, game_);
    Start(L"vo4://play.example.net/1.23");
    SeenBox seen;
    // Start gives back only the exit code of start.exe, so the box is found by the launcher's
    // image name instead of in an Outcome.
    ASSERT_TRUE(wintest::WatchBoxOfImage(L"VO4Launcher.exe", seen));
    EXPECT_EQ(seen.title, kErrorTitle);
    EXPECT_EQ(seen.text, messages::NoSuchVersion(L"1.23"));
    EXPECT_EQ(seen.icon, L"information");
    // Started through the shell, by no process of ours: the record is looked
    // for a while.
    EXPECT_FALSE(wintest::AppearsWithin(record_.path()));
}

}  // namespace
