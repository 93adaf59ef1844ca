// POSIX only: where this run's settings come from, chosen once for all its
// reads and its start: settings.ini with a [Settings] section, else the
// first Wine prefix whose user.reg holds the launcher's key, else nowhere.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/WineRegistry.h"

namespace platform {

struct SettingsSource {
    enum class Kind {
        kNowhere,   // no version is installed
        kIni,       // settings.ini's own section
        kPrefix,    // a Wine prefix's registry
        kUnusable,  // a prefix was named, or found, but cannot be read
    };
    Kind kind = Kind::kNowhere;
    std::wstring iniText;               // settings.ini, when there is one
    std::string prefix;                 // kPrefix, kUnusable
    std::vector<RegistryValue> values;  // kPrefix: the launcher's key
    std::wstring runner;                // kPrefix: [Wine] wine=, empty for the default
    std::wstring problem;               // kUnusable: why, naming the prefix
    // kPrefix: its %VARIABLES%, read when a value first needs them.
    mutable std::optional<std::map<std::wstring, std::wstring>> variables;
};

// The source for <application>/<section>, the same for every read while
// the files and variables that chose it stay the same; it is then also the
// source that RunSource gives.
const SettingsSource& SourceFor(const std::wstring& application, const std::wstring& section);

// The source the last SourceFor chose, for the start of the game; nowhere
// when no setting was read.
const SettingsSource& RunSource();

// A stored value of a prefix as a program in it reads it: an expandable one
// with the prefix's %VARIABLES% expanded (left as stored when that would
// pass Windows' limit).
std::wstring PrefixValueText(const SettingsSource& source, const RegistryValue& value);

}  // namespace platform
