// The contract: the services every platform supplies to the launcher's logic,
// and nothing else. A port implements exactly these, in its own folder
// (posix/, win32/); tests/fake/ implements them over plain data. Texts cross
// this boundary as std::wstring; each implementation converts at its edge.
// Failures are raised as RuntimeError (RuntimeError.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/RuntimeError.h"

namespace platform {

// Message box styles, with the values the Windows API gives them.
enum MessageStyle : unsigned {
    kMbOk = 0x0,
    kMbIconInformation = 0x40,
};

// Shown when a message box gets no title of its own.
inline const std::wstring kApplicationTitle = L"VO4Launcher";

// The program's command line after its own name, as one text, quotes kept.
std::wstring ArgumentText();

// The stored text of <application>/<section>/<key>, or defaultText when any
// of them is missing or unreadable. Never fails; never writes.
std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText = std::wstring());

// A modal message box; returns once the user has closed it. An empty title
// means the application's title.
void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title = std::wstring());

// A game's start: the line, built by Windows' rules, and what it was built
// from, kept apart as the start needs them.
struct GameStart {
    std::wstring commandLine;
    // The setting whose stored command begins the line ("1.23" or "1.24"),
    // and that command's length in it.
    std::wstring settingKey;
    std::size_t storedLength = 0;
    // Host, port and password as the link gave them (decoded): the texts in
    // the line that any web page may choose.
    std::vector<std::wstring> linkTexts;
};

// Starts a game's line as a new process that is not waited for. The program
// started is the one that ResolveStoredCommand (StoredCommand.h) finds in
// the stored command, on every platform; a route that is not known to pass
// the link's words on unchanged takes only simple ones (RequireSafeForRoute).
// Raises 53 when the executable does not exist, 70 when it may not be run,
// 5 otherwise (with the system's own description).
void StartProcess(const GameStart& start, int windowStyle);

// Shows the report of a failure nobody handled (its text comes from
// FormatUnhandledReport); the program then exits with 1.
void ShowUnhandledReport(const RuntimeError& error);

}  // namespace platform
