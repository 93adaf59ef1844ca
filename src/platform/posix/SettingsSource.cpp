// POSIX only: see SettingsSource.h.
#include "platform/posix/SettingsSource.h"

#include <sys/stat.h>

#include "platform/Utf8.h"
#include "platform/WindowsCommandLine.h"
#include "platform/posix/SettingsFile.h"
#include "platform/posix/WinePrefix.h"

namespace platform {

namespace {

struct Cached {
    std::string inputs;  // what chose it: files' identities, variables
    SettingsSource source;
};

Cached& Cache() {
    static Cached cached;
    return cached;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A value that may be written in double quotes, as wine= may.
std::wstring Unquoted(const std::wstring& value) {
    if (value.size() < 2 || value.front() != L'"') return value;
    const std::size_t close = value.find(L'"', 1);
    return close == std::wstring::npos ? value.substr(1) : value.substr(1, close - 1);
}

// "[Wine] prefix=": an absolute folder or one under "~/".
bool NamedPrefix(const std::wstring& iniText, std::string& prefix, std::wstring& problem) {
    std::wstring named;
    if (!FindIniValue(iniText, L"Wine", L"prefix", named)) return false;
    named = Unquoted(named);
    if (named.find_first_not_of(L" \t") == std::wstring::npos) return false;
    prefix = ToUtf8(named);
    if (prefix.rfind("~/", 0) == 0 && !HomeFolder().empty()) prefix = HomeFolder() + prefix.substr(1);
    if (prefix[0] != '/') problem = L"Wine prefix " + named + L": not an absolute folder (/… or ~/…)";
    return true;
}

// The prefixes to look in, in order, when none is named.
std::vector<std::string> CandidatePrefixes() {
    std::vector<std::string> candidates;
    if (const char* variable = Environment("WINEPREFIX"); variable != nullptr && variable[0] == '/') {
        candidates.emplace_back(variable);
    }
    if (!HomeFolder().empty()) candidates.push_back(HomeFolder() + "/.wine");
    return candidates;
}

// Why a prefix that was named, or whose user.reg is too big, cannot be used.
std::wstring Problem(const std::string& prefix, FileRead read) {
    const std::wstring name = FromUtf8(prefix);
    if (read == FileRead::kTooLarge) return name + L"/user.reg: larger than 64 MiB, not read";
    if (!IsFolder(prefix)) return L"Wine prefix " + name + L": no such folder";
    if (FileIdentity(prefix + "/user.reg").empty()) return L"Wine prefix " + name + L": no user.reg in it";
    return name + L"/user.reg: cannot be read";
}

SettingsSource Choose(const std::wstring& iniText, bool haveIni, const std::wstring& keyPath,
                      const std::wstring& section) {
    SettingsSource source;
    source.iniText = iniText;
    if (haveIni && HasIniSection(iniText, section)) {
        source.kind = SettingsSource::Kind::kIni;
        return source;
    }
    // The settings a Windows installer wrote into a Wine prefix.
    std::string named;
    std::wstring problem;
    const bool isNamed = NamedPrefix(iniText, named, problem);
    const std::vector<std::string> candidates = isNamed ? std::vector<std::string>{named} : CandidatePrefixes();
    for (const std::string& prefix : candidates) {
        source.prefix = prefix;
        if (!problem.empty()) break;
        PrefixKey key = ReadPrefixKey(prefix, keyPath);
        if (key.read == FileRead::kTooLarge || (isNamed && key.read != FileRead::kRead)) {
            problem = Problem(prefix, key.read);
            break;
        }
        if (key.read != FileRead::kRead || key.values.empty()) continue;
        source.kind = SettingsSource::Kind::kPrefix;
        source.values = std::move(key.values);
        std::wstring wine;
        if (FindIniValue(iniText, L"Wine", L"wine", wine)) source.runner = wine;
        return source;
    }
    if (!problem.empty()) {
        source.kind = SettingsSource::Kind::kUnusable;
        source.problem = problem;
    }
    return source;
}

}  // namespace

const SettingsSource& SourceFor(const std::wstring& application, const std::wstring& section) {
    // What the choice depends on, cheaply: a changed file or variable
    // chooses again, an unchanged one keeps the choice of this run.
    const std::string iniPath = SettingsFilePath(application);
    std::string inputs =
        ToUtf8(application) + '\n' + ToUtf8(section) + '\n' + iniPath + '\n' + FileIdentity(iniPath) + '\n';
    for (const char* name : {"WINEPREFIX", "HOME"}) {
        const char* value = Environment(name);
        inputs += std::string(value != nullptr ? value : "") + '\n';
    }
    // The prefixes' files count too, but only where no section decides.
    Cached& cached = Cache();
    std::wstring iniText;
    const bool haveIni = ReadSettingsText(iniPath, iniText);
    std::string named;
    std::wstring ignored;
    const std::vector<std::string> prefixes =
        NamedPrefix(iniText, named, ignored) ? std::vector<std::string>{named} : CandidatePrefixes();
    for (const std::string& prefix : prefixes) {
        inputs += FileIdentity(prefix + "/user.reg") + '\n' + FileIdentity(prefix + "/system.reg") + '\n';
    }
    if (cached.inputs != inputs) {
        cached.source = Choose(iniText, haveIni,
                               L"Software\\VB and VBA Program Settings\\" + application + L"\\" + section, section);
        cached.inputs = inputs;
    }
    return cached.source;
}

const SettingsSource& RunSource() {
    return Cache().source;
}

std::wstring PrefixValueText(const SettingsSource& source, const RegistryValue& value) {
    if (value.type != RegistryType::kExpandString) return value.data;
    if (!source.variables) source.variables = PrefixVariables(source.prefix);
    std::wstring expanded;
    return ExpandVariables(value.data, *source.variables, expanded) ? expanded : value.data;
}

}  // namespace platform
