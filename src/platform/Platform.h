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
#include "platform/StoredCommand.h"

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

// Where a stored command was read.
struct SettingOrigin {
    enum class Kind {
        kNowhere,       // nothing holds it
        kSettingsFile,  // a settings file's section (POSIX: settings.ini)
        kRegistry,      // the user's registry branch (Windows)
        kPrefix,        // a Wine prefix's user.reg (POSIX)
        kUnusable,      // a source was named, or found, that cannot be read
    };
    Kind kind = Kind::kNowhere;
    std::wstring application, section;  // what was read
    std::wstring file;                  // the settings file, the registry branch or the prefix's user.reg
    std::wstring prefix;                // kPrefix: the prefix's folder
    std::size_t prefixIndex = 0;        // kPrefix: its place among the source's prefixes
    std::wstring manager;               // kPrefix: the manager that records it; empty: none
    std::wstring recorded;              // kPrefix: that manager and the file it records it in, for messages
    RuntimeError problem;               // kUnusable: the failure a start raises, naming what
};

// A version's stored command as the settings read found it: read once and
// resolved once, where it was found, and carried as it is to the start.
struct StoredSetting {
    std::wstring key;  // the version key
    SettingOrigin origin;
    bool present = false;  // the key holds a value
    std::wstring text;     // the stored text
    // The program it starts, as the platform finds it where the text was
    // found (ResolveStoredCommand); POSIX: after its leading NAME=value
    // words. Not found: `file` is empty.
    StoredProgram program;
};

// The stored command of <application>/<section>/<key>, resolved. Never
// fails; never writes. GetSetting gives the same text.
StoredSetting ReadStoredCommand(const std::wstring& application, const std::wstring& section, const std::wstring& key);

// A game's start: the version's stored command as it was read, and the
// game's own arguments after it, each one word.
struct GameStart {
    StoredSetting game;
    // "-connect", host + ":" + port, "-password=" + password.
    std::vector<std::wstring> arguments;
    // Host, port and password as the link gave them (decoded): the texts in
    // the arguments that any web page may choose.
    std::vector<std::wstring> linkTexts;
};

// Starts a game as a new process that is not waited for. The program
// started is the one the settings read resolved, on every platform; a route
// that is not known to pass the link's words on unchanged takes only simple
// ones (RequireSafeForRoute).
// Raises 53 when the executable does not exist, 70 when it may not be run,
// 5 otherwise (with the system's own description).
void StartProcess(const GameStart& start, int windowStyle);

// Shows the report of a failure nobody handled (its text comes from
// FormatUnhandledReport); the program then exits with 1.
void ShowUnhandledReport(const RuntimeError& error);

}  // namespace platform
