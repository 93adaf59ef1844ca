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
};

// The source for <application>/<section>, the same for every read and the
// start while the files and variables that chose it stay the same.
const SettingsSource& SourceFor(const std::wstring& application, const std::wstring& section);

// From here on, the source first chosen is this process's answer for every
// read and the start, and nothing is looked at again: the program is one run
// (a click, a check), whose reads must agree.
void KeepSourceForThisRun();

// A key's value from the prefixes, and the prefix it came from (its place
// in source.prefixes).
struct PrefixValue {
    std::size_t prefix = 0;
    std::wstring text;
    StoredProgram program;  // as it resolves in that prefix; empty when not asked
};

// A key's value from the prefixes: the first prefix whose value's program is
// there; when none is, the first that has the value. Nothing when none has
// it. The program is looked up only to choose between prefixes, unless
// `resolve` asks for it: then it is looked up once, where the value is.
std::optional<PrefixValue> PrefixSetting(const SettingsSource& source, const std::wstring& key, bool resolve);

}  // namespace platform
