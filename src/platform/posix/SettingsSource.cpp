// POSIX only: see SettingsSource.h.
#include "platform/posix/SettingsSource.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/StoredCommand.h"
#include "platform/Utf8.h"
#include "platform/WindowsCommandLine.h"
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/PosixMessages.h"
#include "platform/posix/SettingsFile.h"
#include "platform/posix/WinePrefix.h"

namespace platform {

namespace {

struct Cached {
    bool keep = false;    // the whole run keeps the choice
    bool chosen = false;  // a choice was made
    std::wstring application, section;
    std::string inputs;  // what chose the candidates: variables, settings.ini
    std::vector<PrefixCandidate> candidates;
    std::string registries;  // the candidates' registry files, as they were
    SettingsSource source;
};

Cached& Cache() {
    static Cached cached;
    return cached;
}

// A value that may be written in double quotes, as wine= may.
std::wstring Unquoted(const std::wstring& value) {
    if (value.size() < 2 || value.front() != L'"') return value;
    const std::size_t close = value.find(L'"', 1);
    return close == std::wstring::npos ? value.substr(1) : value.substr(1, close - 1);
}

// "[Wine] prefix=": an absolute folder or one under "~/".
bool NamedPrefix(const std::wstring& iniText, std::string& prefix, RuntimeError& problem) {
    std::wstring named;
    if (!FindIniValue(iniText, L"Wine", L"prefix", named)) return false;
    named = Unquoted(named);
    if (named.find_first_not_of(L" \t") == std::wstring::npos) return false;
    prefix = ToUtf8(named);
    prefix = ExpandHome(prefix);
    if (prefix[0] != '/') problem = messages::PrefixNotAbsolute(ToUtf8(named));
    return true;
}

// The prefixes to look at, in order: the named one alone, else $WINEPREFIX,
// ~/.wine and the managers' own. The same folder twice is looked at once,
// started as its manager starts it.
std::vector<PrefixCandidate> Candidates(const std::wstring& iniText, bool& named, RuntimeError& problem) {
    std::string prefix;
    named = NamedPrefix(iniText, prefix, problem);
    std::vector<PrefixCandidate> plain;
    if (named) {
        plain.push_back({prefix, {}});
    } else {
        if (const char* variable = Environment("WINEPREFIX"); variable != nullptr && variable[0] == '/') {
            plain.push_back({variable, {}});
        }
        if (!HomeFolder().empty()) plain.push_back({HomeFolder() + "/.wine", {}});
    }
    if (!problem.description.empty()) return plain;
    const std::vector<PrefixCandidate> managed = ManagedPrefixes();
    std::vector<PrefixCandidate> candidates;
    SeenFolders seen;
    for (const PrefixCandidate& candidate : plain) {
        // A named one is looked at whatever it is, so that a message can say
        // why it cannot be used.
        if (!seen.FirstTime(candidate.prefix) && !named) continue;
        candidates.push_back(candidate);
        const std::string identity = FolderIdentity(candidate.prefix);
        for (const PrefixCandidate& other : managed) {
            if (!identity.empty() && FolderIdentity(other.prefix) == identity) {
                candidates.back().launch = other.launch;
                break;
            }
        }
    }
    if (named) return candidates;
    for (const PrefixCandidate& candidate : managed) {
        if (seen.FirstTime(candidate.prefix)) candidates.push_back(candidate);
    }
    return candidates;
}

// Why a prefix that was named, or whose user.reg is too big, cannot be used.
RuntimeError Problem(const std::string& prefix, FileRead read) {
    if (read == FileRead::kTooLarge) return messages::RegistryTooLarge(prefix);
    if (!IsFolder(prefix)) return messages::PrefixMissing(prefix);
    if (FileIdentity(prefix + "/user.reg").empty()) return messages::RegistryMissing(prefix);
    return messages::RegistryUnreadable(prefix);
}

// "[Wine] env=": NAME=value words, split like a command line.
EnvironmentPairs ExtraEnvironment(const std::wstring& iniText) {
    EnvironmentPairs pairs;
    std::wstring line;
    if (!FindIniValue(iniText, L"Wine", L"env", line)) return pairs;
    std::vector<std::wstring> words = SplitCommandLine(L"x " + line);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::size_t equals = words[i].find(L'=');
        if (equals == 0 || equals == std::wstring::npos) continue;
        pairs.emplace_back(ToUtf8(words[i].substr(0, equals)), ToUtf8(words[i].substr(equals + 1)));
    }
    return pairs;
}

SettingsSource Choose(const std::wstring& iniText, bool haveIni, const std::wstring& keyPath,
                      const std::wstring& section, const std::vector<PrefixCandidate>& candidates, bool named,
                      RuntimeError problem) {
    SettingsSource source;
    source.iniText = iniText;
    if (haveIni && HasIniSection(iniText, section)) {
        source.kind = SettingsSource::Kind::kIni;
        return source;
    }
    for (const PrefixCandidate& candidate : candidates) {
        if (!problem.description.empty()) break;
        PrefixKey key = ReadPrefixKey(candidate.prefix, keyPath);
        if (key.read == FileRead::kTooLarge || (named && key.read != FileRead::kRead)) {
            problem = Problem(candidate.prefix, key.read);
            break;
        }
        if (key.read != FileRead::kRead || key.values.empty()) continue;
        source.prefixes.push_back({candidate, std::move(key.values), key.arch, std::nullopt});
    }
    if (!problem.description.empty()) {
        source.kind = SettingsSource::Kind::kUnusable;
        source.problem = problem;
        source.prefixes.clear();
        return source;
    }
    if (source.prefixes.empty()) return source;
    source.kind = SettingsSource::Kind::kPrefix;
    std::wstring wine;
    if (FindIniValue(iniText, L"Wine", L"wine", wine)) source.runner = wine;
    source.environment = ExtraEnvironment(iniText);
    return source;
}

// A stored value of a prefix as a program in it reads it: an expandable one
// with the prefix's %VARIABLES% expanded (left as stored when that would
// pass Windows' limit).
std::wstring ValueText(const SourcePrefix& prefix, const RegistryValue& value) {
    if (value.type != RegistryType::kExpandString) return value.data;
    if (!prefix.variables) prefix.variables = PrefixVariables(prefix.candidate.prefix);
    std::wstring expanded;
    return ExpandVariables(value.data, *prefix.variables, expanded) ? expanded : value.data;
}

}  // namespace

void KeepSourceForThisRun() {
    // The next read chooses, as the files are now; every later one keeps it.
    Cache().keep = true;
    Cache().chosen = false;
}

const SettingsSource& SourceFor(const std::wstring& application, const std::wstring& section) {
    Cached& cached = Cache();
    if (cached.keep && cached.chosen && cached.application == application && cached.section == section) {
        return cached.source;
    }
    // What the choice depends on, cheaply: a changed file or variable
    // chooses again, an unchanged one keeps the choice of this run.
    const std::string iniPath = SettingsFilePath(application);
    std::string inputs =
        ToUtf8(application) + '\n' + ToUtf8(section) + '\n' + iniPath + '\n' + FileIdentity(iniPath) + '\n';
    for (const char* name : {"WINEPREFIX", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* value = Environment(name);
        inputs += std::string(value != nullptr ? value : "") + '\n';
    }
    std::wstring iniText;
    const bool haveIni = ReadSettingsText(iniPath, iniText);
    bool named = false;
    RuntimeError problem;
    if (cached.inputs != inputs) {
        cached.candidates =
            HasIniSection(iniText, section) ? std::vector<PrefixCandidate>{} : Candidates(iniText, named, problem);
        cached.registries.clear();
    } else {
        std::string ignored;
        named = NamedPrefix(iniText, ignored, problem);
    }
    // The prefixes' files count too.
    std::string registries;
    for (const PrefixCandidate& candidate : cached.candidates) {
        registries +=
            FileIdentity(candidate.prefix + "/user.reg") + '\n' + FileIdentity(candidate.prefix + "/system.reg") + '\n';
    }
    if (cached.inputs != inputs || cached.registries != registries) {
        cached.source =
            Choose(iniText, haveIni, L"Software\\VB and VBA Program Settings\\" + application + L"\\" + section,
                   section, cached.candidates, named, problem);
        cached.inputs = inputs;
        cached.registries = registries;
    }
    cached.chosen = true;
    cached.application = application;
    cached.section = section;
    return cached.source;
}

std::optional<PrefixValue> PrefixSetting(const SettingsSource& source, const std::wstring& key, bool resolve) {
    std::vector<std::pair<std::size_t, const RegistryValue*>> holding;
    for (std::size_t i = 0; i < source.prefixes.size(); ++i) {
        const RegistryValue* value = FindRegistryValue(source.prefixes[i].values, key);
        if (value != nullptr && value->type != RegistryType::kOther) holding.emplace_back(i, value);
    }
    if (holding.empty()) return std::nullopt;
    std::optional<PrefixValue> chosen;
    for (const auto& [i, value] : holding) {
        const SourcePrefix& prefix = source.prefixes[i];
        PrefixValue candidate{i, ValueText(prefix, *value), {}};
        // One prefix alone has nothing to give way to.
        if (holding.size() == 1 && !resolve) return candidate;
        // A prefix whose game is gone gives way to a later one that has it.
        candidate.program = ResolveStoredCommand(
            candidate.text, [&](const std::wstring& name) { return FindFileIn(prefix.candidate.prefix, name); });
        const bool found = candidate.program.Found();
        if (found || !chosen) chosen = std::move(candidate);
        if (found) break;
    }
    return chosen;
}

}  // namespace platform
