// The services the launcher's logic needs from the platform it runs on.
// One implementation per platform is chosen at link time (Posix*.cpp,
// Win32*.cpp), plus a fake for the logic's unit tests. Texts cross this
// boundary as std::wstring; each implementation converts at its own edge.
#pragma once

#include <string>

namespace platform {

// A failure as the logic sees it: a number and a description. Thrown.
struct RuntimeError {
    int number;
    std::wstring description;
};

// The numbers the launcher itself relies on.
enum ErrorNumber : int {
    kInvalidArgument = 5,
    kOutOfMemory = 7,
    kSubscriptOutOfRange = 9,
    kFileNotFound = 53,
    kPermissionDenied = 70,
};

// Message box styles, with the values the Windows API gives them.
enum MessageStyle : unsigned {
    kMbOk = 0x0,
    kMbIconInformation = 0x40,
};

// Shown when a message box gets no title of its own.
inline const std::wstring kApplicationTitle = L"VO4Launcher";

// The standard description of one of the numbers above.
std::wstring ErrorDescription(int number);

// Throws RuntimeError{number, ErrorDescription(number)}.
[[noreturn]] void RaiseError(int number);

// For use inside a catch block: the exception in flight as a RuntimeError
// (std::bad_alloc becomes 7). Anything else is rethrown.
RuntimeError CurrentError();

// --- the services ---------------------------------------------------------

// The program's command line after its own name, as one text, quotes kept.
std::wstring ArgumentText();

// The stored text of <application>/<section>/<key>, or defaultText when any
// of them is missing. Never fails for a missing entry; never writes.
std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText = std::wstring());

// A modal message box; returns once the user has closed it. An empty title
// means the application's title.
void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title = std::wstring());

// Starts a command line as a new process, not waited for. Raises 53 when the
// executable does not exist, 70 when it may not be run, 5 otherwise.
void StartProcess(const std::wstring& commandLine, int windowStyle);

// The text of that report: "Run-time error '<number>':", an empty line, the
// description.
std::wstring UnhandledReport(const RuntimeError& error);

// The report of a failure nobody handled; the caller then exits with 1.
void ReportUnhandled(const RuntimeError& error);

// Runs the program's logic under the outermost handler: 0 when it returns,
// 1 after the report of a failure that reached this far.
int RunProgram(void (*entry)());

}  // namespace platform
