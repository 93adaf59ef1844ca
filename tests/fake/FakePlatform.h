// A platform made of plain data, for the logic's unit tests: what the logic
// asked for is recorded, what it gets back is set by the test.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mdlLauncher.h"
#include "platform/Platform.h"

namespace fake {

struct Message {
    std::wstring prompt;
    unsigned style;
    std::wstring title;
};

struct Start {
    // The line as Windows would be given it: the stored text, then the
    // game's arguments quoted by Windows' rules.
    std::wstring commandLine;
    int windowStyle;
    platform::StoredSetting game;         // as the launch read it
    std::vector<std::wstring> arguments;  // the game's, after the stored command
    std::vector<std::wstring> linkTexts;
};

struct Platform {
    std::wstring argumentText;
    // Keyed by application, section and key joined with "\".
    std::map<std::wstring, std::wstring> settings;

    std::vector<std::wstring> settingsRead;  // the keys, in order (both forms of the read)
    std::vector<Message> messages;
    std::vector<Start> starts;
    std::vector<platform::RuntimeError> reports;

    // Whether the route of every stored command passes a link's words on
    // unchanged; when not, the start holds the link to simple texts, by the
    // platforms' own rule.
    bool routePassesOn = true;
    // Thrown by the next StartProcess, if set.
    std::optional<platform::RuntimeError> startFailure;
    bool startThrowsBadAlloc = false;
    bool startThrowsForeign = false;  // an exception that is not ours
    // Every message box fails with this, if set.
    std::optional<platform::RuntimeError> messageFailure;
    // The report of an unhandled failure fails, too.
    bool reportFailure = false;
};

// The fake's state; Reset() also clears the launcher's module flags, and
// those of the versions of another table.
Platform& State();
void Reset(mdlLauncher::VersionTable versions = mdlLauncher::kVersions);

// Stores a value under the launcher's own application and section.
void SetLauncherSetting(const std::wstring& key, const std::wstring& value);

}  // namespace fake
