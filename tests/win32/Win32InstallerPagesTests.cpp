// The installer's and uninstaller's pages, driven from outside as a
// player's clicks drive them.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "win32/InstallerTestSupport.h"
#include "win32/WinTestSupport.h"

namespace {

using namespace installertest;

// The wizard's windows, found and driven from outside as a player's clicks
// would drive them.
struct WindowSearch {
    // Decides on each visible window in turn; MatchWindow calls it and stores the accepted window
    // in found, which stays nullptr when none was accepted.
    std::function<bool(HWND)> wanted;
    HWND found;
};

// EnumWindows calls this once per top-level window, and returning FALSE ends the enumeration, so
// the first match is kept. The context points to a WindowSearch on WaitForWindow's stack, which is
// still alive because EnumWindows returns only when the enumeration is over.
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
    // 1000 tries with 20 ms between them give a window about 20 seconds to appear.
    for (int i = 0; i < 1000; ++i) {
        WindowSearch search{wanted, nullptr};
        // The result is not looked at: EnumWindows returns FALSE when the callback stops it as
        // well as when it fails, so only found tells whether there was a match.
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
        // rfind from position 0 can match only at the very start, so "VO4 Launcher 1.00 Setup "
        // with its trailing blank still passes. The owner test keeps out a message box that
        // belongs to the wizard and may carry the same caption.
        return std::wstring(caption).rfind(title, 0) == 0 && GetWindow(window, GW_OWNER) == nullptr;
    });
}

// A message box the wizard shows over itself.
HWND WaitForBoxOver(HWND wizard) {
    return WaitForWindow([wizard](HWND window) { return GetWindow(window, GW_OWNER) == wizard; });
}

// A program started as the player starts it, not watched.
PROCESS_INFORMATION StartProgram(std::wstring line) {
    // The line is taken by value because CreateProcessW may write into the buffer it is given. The
    // caller owns both returned handles; after a failed start they are null, and ExitStatusOf then
    // reports 99.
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
    // Both handles are closed here, so the process information must not be used again afterwards.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return status;
}

BOOL CALLBACK CollectText(HWND window, LPARAM context) {
    wchar_t text[1024] = {};
    DWORD_PTR ignored = 0;
    // GetWindowTextW does not read a control's text in another process, while WM_GETTEXT is
    // carried across. The timeout keeps a hung window from blocking the test: it costs 2 seconds
    // at most and leaves the text empty.
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &ignored);
    if (IsWindowVisible(window) && text[0] != 0)
        *reinterpret_cast<std::wstring*>(context) += std::wstring(text) + L"\n";
    return TRUE;
}

// Every visible text on a window, its controls' included.
std::wstring TextsOf(HWND window) {
    std::wstring texts;
    // The enumeration goes down through nested children, so controls on a page dialog inside the
    // wizard are reached. The window's own caption is not part of the result.
    EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Searches the joined texts, where a line break follows each control's text, so the wanted text
// has to lie within a single control.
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
    // Zero means the variable is unset or empty, and then no picture is taken.
    if (GetEnvironmentVariableW(L"VO4_SCREENSHOTS", folder, MAX_PATH) == 0) return;
    Sleep(300);  // drawn
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    SelectObject(memory, bitmap);
    // Copied from the screen, not from the window, so whatever covers the window at that moment is
    // in the picture too.
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    BITMAPINFOHEADER info{sizeof info, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // BMP rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes, and (303 + 3)
    // & ~3 gives 304.
    const DWORD stride = (width * 3 + 3) & ~3u;
    std::vector<char> pixels(stride * height);
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    // 0x4D42 is stored low byte first and so reads "BM" in the file. The last field is the offset
    // of the pixels, which follow the two headers.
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
    // Posted, not sent: a click that opens a modal box would not return from SendMessageW until
    // the box was closed, and the test has to go on to find and answer that box.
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

// The text is sent, so it is in place before a following Click is handled. A failed ASSERT here
// leaves only this helper; the calling test carries on.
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
    // A WM_COMMAND with the button's identifier is what the box receives when No is pressed, so
    // the button itself need not be found.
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
    // The label is 16 characters long, so the number starts right after it, and wcstod stops at
    // the first character that is not part of it.
    const double required = wcstod(page.c_str() + at + 16, nullptr);
    // The unit has to be KB, because the figure is compared below with file sizes divided by 1024.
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
    // Waits for the setup to end, so the registry and the files are read only once it is finished.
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
    // The pages belong to another process, so this one's end would say nothing about theirs; the
    // window is found by its caption instead.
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
    // With no handle to wait on, this polls for about 10 seconds until both the uninstall key and
    // the folder are gone. Running out of time is not a failure in itself; the expectations below
    // decide.
    for (int i = 0; i < 500 && (KeyExists(kUninstallKey) || wintest::FileExists(target)); ++i) Sleep(20);
    EXPECT_TRUE(NothingRegistered());
    EXPECT_FALSE(wintest::FileExists(target));
    // The folder refused earlier must come through both the install and the uninstall with its
    // file in place.
    EXPECT_TRUE(wintest::FileExists(foreign + L"\\notes.txt"));
}

}  // namespace
