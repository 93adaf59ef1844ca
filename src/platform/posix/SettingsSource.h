// POSIX only: where this run's settings come from, chosen once for all its
// reads and its start: settings.ini with a [Settings] section, else the Wine
// prefixes whose user.reg holds the launcher's key, else nowhere.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/RuntimeError.h"
#include "platform/StoredCommand.h"
#include "platform/posix/PrefixManagers.h"
#include "platform/posix/WineRegistry.h"

namespace platform {

// A prefix that holds the launcher's key, and how its game starts.
struct SourcePrefix {
    PrefixCandidate candidate;
    std::vector<RegistryValue> values;  // the launcher's key
    std::string arch;                   // "win32", "win64", or empty: as its user.reg says
    // Its %VARIABLES%, read when a value first needs them.
    mutable std::optional<std::map<std::wstring, std::wstring>> variables;
};

struct SettingsSource {
    enum class Kind {
        kNowhere,   // no version is installed
        kIni,       // settings.ini's own section
        kPrefix,    // Wine prefixes' registries
        kUnusable,  // a prefix was named, or found, but cannot be read
    };
    Kind kind = Kind::kNowhere;
    std::wstring iniText;                // settings.ini, when there is one
    std::vector<SourcePrefix> prefixes;  // kPrefix: in the order they are looked at
    std::wstring runner;                 // [Wine] wine=, which overrides every manager's
    EnvironmentPairs environment;        // [Wine] env=, for any prefix's game
    RuntimeError problem;                // kUnusable: the failure a start raises, naming the prefix
    // kPrefix: the keys GetSetting gave a value for, the prefix each came
    // from and the program its value resolved to there, so that the start
    // resolves nothing again.
    struct Given {
        std::wstring key;
        std::size_t prefix;
        StoredProgram program;
    };
    mutable std::vector<Given> given;
};

// The source for <application>/<section>, the same for every read while
// the files and variables that chose it stay the same; it is then also the
// source that RunSource gives.
const SettingsSource& SourceFor(const std::wstring& application, const std::wstring& section);

// The source the last SourceFor chose, for the start of the game; nowhere
// when no setting was read.
const SettingsSource& RunSource();

// A key's value from the prefixes: the first prefix whose value's program is
// there; when none is, the first that has the value. Nothing when none has
// it. Remembered for PrefixOf.
std::optional<std::wstring> PrefixSetting(const SettingsSource& source, const std::wstring& key);

// The prefix that gave this key's value (the first one, when none did), and
// the program the value resolved to there (nullptr when none was given).
const SourcePrefix& PrefixOf(const SettingsSource& source, const std::wstring& key,
                             const StoredProgram** program = nullptr);

}  // namespace platform
