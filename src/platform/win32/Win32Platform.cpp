// Windows only: the contract's services on Windows (wWinMain's command line,
// the registry branch the game's installer writes, MessageBoxW,
// CreateProcessW). Everything platform-independent belongs in the shared
// files above.
#include "platform/win32/Win32Platform.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/Program.h"
#include "platform/Text.h"

namespace platform {

static_assert(kMbOk == MB_OK && kMbIconInformation == MB_ICONINFORMATION);

namespace {

const wchar_t* g_commandLine = L"";

// The system's own text for an error code, without its line end.
std::wstring SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length != 0 ? std::wstring(text, length) : L"System error " + DecimalText(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    return message;
}

}  // namespace

void SetCommandLineText(const wchar_t* afterProgramName) {
    g_commandLine = afterProgramName != nullptr ? afterProgramName : L"";
}

std::wstring ArgumentText() {
    return g_commandLine;
}

std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText) {
    // Where the installer writes the launcher's settings.
    const std::wstring branch = L"Software\\VB and VBA Program Settings\\" + application + L"\\" + section;
    std::vector<wchar_t> value(MAX_PATH);
    for (;;) {
        DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        const LSTATUS status =
            RegGetValueW(HKEY_CURRENT_USER, branch.c_str(), key.c_str(), RRF_RT_REG_SZ, nullptr, value.data(), &bytes);
        if (status == ERROR_MORE_DATA) {
            value.resize(bytes / sizeof(wchar_t) + 1);
            continue;
        }
        // Missing, unreadable or not a text: as good as not stored.
        if (status != ERROR_SUCCESS) return defaultText;
        return std::wstring(value.data());
    }
}

void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title) {
    MessageBoxW(nullptr, prompt.c_str(), title.empty() ? kApplicationTitle.c_str() : title.c_str(), style);
}

void StartProcess(const std::wstring& commandLine, int windowStyle) {
    // CreateProcessW may write into the line it is given.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(windowStyle);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        const DWORD error = GetLastError();
        switch (error) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND: RaiseError(kFileNotFound);
            case ERROR_ACCESS_DENIED: RaiseError(kPermissionDenied);
            default: throw RuntimeError{kInvalidArgument, SystemMessage(error)};
        }
    }
    // Not watched: the game runs on its own.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void ShowUnhandledReport(const RuntimeError& error) {
    MessageBoxW(nullptr, FormatUnhandledReport(error).c_str(), kApplicationTitle.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace platform
