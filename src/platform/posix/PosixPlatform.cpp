// POSIX only: the contract's services on a POSIX system (argv, an INI file
// under the user's config folder, standard error and zenity, posix_spawn).
// Everything platform-independent belongs in the shared files above.
#include "platform/posix/PosixPlatform.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/Program.h"
#include "platform/Text.h"
#include "platform/WindowsCommandLine.h"
#include "platform/posix/WineRegistry.h"

extern char** environ;

namespace platform {

namespace {

// The argument text, taken out of argv at start-up.
std::string g_argumentText;

std::wstring Trim(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r");
    if (first == std::wstring::npos) return std::wstring();
    const auto last = text.find_last_not_of(L" \t\r");
    return text.substr(first, last - first + 1);
}

const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The argv that the spawn functions take; it points into `arguments`.
std::vector<char*> ArgvOf(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

bool IsPipe(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// Everything a program we start gets from us: every signal at its default
// and none blocked, whatever the shell or service that started us ignored or
// blocked (we ignore SIGPIPE ourselves), and descriptors 0, 1 and 2 only.
// For a game, which outlives us by hours, a pipe among those three becomes
// /dev/null: whoever reads our output through a pipe is done when we are.
class SpawnSettings {
public:
    explicit SpawnSettings(bool outlivesUs) {
        posix_spawnattr_init(&attributes_);
        sigset_t everySignal, none;
        sigfillset(&everySignal);
        sigdelset(&everySignal, SIGKILL);
        sigdelset(&everySignal, SIGSTOP);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes_, &everySignal);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawn_file_actions_init(&actions_);
        for (int fd = 0; outlivesUs && fd <= 2; ++fd) {
            if (IsPipe(fd)) posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_RDWR, 0);
        }
        posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Runs a program found on PATH with these arguments and waits for it, if it
// can be started at all.
void RunAndWait(std::vector<std::string> arguments) {
    const std::vector<char*> argv = ArgvOf(arguments);
    const SpawnSettings settings(false);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], settings.actions(), settings.attributes(), argv.data(), environ) != 0) return;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Far more than any settings file holds; a bigger one is not ours.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;
// A prefix's registry files run to a few MiB.
constexpr std::size_t kMaxRegistryBytes = 64 << 20;

// What tells one version of a file's contents from another, cheaply.
std::string IdentityOf(const struct stat& info) {
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

// False when the file cannot be read, whatever the reason: for settings that
// is the same as no file. Only a regular file counts, opened without
// blocking, so that a FIFO or a device in its place (a link to /dev/zero, a
// pipe nobody writes) can neither hang nor flood the program. `identity`,
// when given, gets what tells this file's contents apart from another's.
bool ReadSettingsFile(const std::string& path, std::string& bytes, std::size_t maxBytes = kMaxSettingsBytes,
                      std::string* identity = nullptr) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok && info.st_size > 0) bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), maxBytes) + 1);
    if (ok && identity != nullptr) *identity = IdentityOf(info);
    char buffer[4096];
    while (ok) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        ok = got > 0 && bytes.size() + static_cast<std::size_t>(got) <= maxBytes;
        if (ok) bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return ok;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Where a program named without a "/" is found, as execvp looks for it: the
// first PATH entry holding an executable file of that name. Raises 70 when
// one holds it but may not run it, and 5, naming it, when none holds it: a
// program named so is Wine or another runner in front of the game, never the
// game's own file, so its absence is no reason to re-install the game.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    bool denied = false;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        denied = denied || access(candidate.c_str(), F_OK) == 0;
        if (end == folders.size()) break;
        start = end + 1;
    }
    if (denied) RaiseError(kPermissionDenied);
    throw RuntimeError{kInvalidArgument, FromUtf8(name + ": command not found")};
}

// The file to start for a program's name: a bare name is looked up on PATH,
// as Windows searches for one; a path is taken as it stands.
std::string ProgramPath(const std::string& name) {
    return name.find('/') == std::string::npos ? FindOnPath(name) : name;
}

// The interpreter that a script names on its "#!" line, or empty.
std::string InterpreterOf(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::string();
    char head[256];
    const ssize_t got = read(fd, head, sizeof head);
    close(fd);
    if (got < 2 || head[0] != '#' || head[1] != '!') return std::string();
    const std::string line(head + 2, static_cast<std::size_t>(got) - 2);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return std::string();
    return line.substr(start, line.find_first_of(" \t\n", start) - start);
}

// Where the value that GetSetting gave last came from: a Wine prefix (and
// the Wine command that starts its programs), or settings.ini.
struct SettingsRoute {
    std::string prefix;  // empty: settings.ini
    std::wstring wine;
};
SettingsRoute g_lastRoute;

bool ReadIniText(const std::wstring& application, std::wstring& text) {
    const std::string path = SettingsFilePath(application);
    std::string bytes;
    if (path.empty() || !ReadSettingsFile(path, bytes)) return false;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    text = FromUtf8(bytes);
    return true;
}

std::string HomeFolder() {
    const char* home = Environment("HOME");
    return home != nullptr && home[0] == '/' ? home : std::string();
}

// The prefix named by "[Wine] prefix=" (absolute, or "~/..."), else
// $WINEPREFIX, else ~/.wine; empty when none can be named.
std::string WinePrefixFolder(const std::wstring& iniText) {
    std::wstring named;
    if (FindIniValue(iniText, L"Wine", L"prefix", named) && !named.empty()) {
        const std::string path = ToUtf8(named);
        if (path[0] == '/') return path;
        if (path.rfind("~/", 0) == 0 && !HomeFolder().empty()) return HomeFolder() + path.substr(1);
        return std::string();
    }
    if (const char* variable = Environment("WINEPREFIX"); variable != nullptr) {
        return variable[0] == '/' ? variable : std::string();
    }
    return HomeFolder().empty() ? std::string() : HomeFolder() + "/.wine";
}

std::wstring UserSidOf(const std::string& userReg) {
    // ";; All keys relative to REGISTRY\\User\\S-1-5-21-..."
    const std::string marker = "REGISTRY\\\\User\\\\";
    const std::size_t at = userReg.find(marker);
    if (at == std::string::npos || at > 4096) return std::wstring();
    const std::size_t start = at + marker.size();
    const std::size_t end = userReg.find_first_of("\r\n", start);
    return FromUtf8(userReg.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// The values of one key of a prefix's user.reg; read once per run while the
// file stays the same (GetSetting asks three times).
const std::vector<RegistryValue>& ReadPrefixKey(const std::string& prefix, const std::wstring& keyPath) {
    // path and key -> the file's identity when read, the values
    static std::map<std::string, std::pair<std::string, std::vector<RegistryValue>>> cache;
    static const std::vector<RegistryValue> none;
    const std::string file = prefix + "/user.reg";
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) return none;
    const std::string cacheKey = file + '\0' + ToUtf8(keyPath);
    if (const auto cached = cache.find(cacheKey); cached != cache.end() && cached->second.first == IdentityOf(info)) {
        return cached->second.second;
    }
    std::string bytes, identity;
    if (!ReadSettingsFile(file, bytes, kMaxRegistryBytes, &identity)) return none;
    auto keys = ReadRegistryKeys(bytes, {keyPath});
    return (cache[cacheKey] = {identity, std::move(keys[keyPath])}).second;
}

// What Windows would know as %VARIABLES% in that prefix, from what its
// registry holds: the known folders, then the machine's and the user's
// Environment branches.
std::map<std::wstring, std::wstring> PrefixVariables(const std::string& prefix) {
    std::map<std::wstring, std::wstring> variables;
    const auto set = [&](const std::wstring& name, const std::wstring& value) {
        if (!value.empty()) variables[AsciiUpper(name)] = value;
    };
    const auto text = [](const std::vector<RegistryValue>& values, const wchar_t* name) {
        const RegistryValue* value = FindRegistryValue(values, name);
        return value != nullptr && value->type != RegistryType::kOther ? value->data : std::wstring();
    };
    const std::wstring nt = L"Software\\Microsoft\\Windows NT\\CurrentVersion";
    const std::wstring windows = L"Software\\Microsoft\\Windows\\CurrentVersion";
    const std::wstring profiles = nt + L"\\ProfileList";
    const std::wstring machineEnvironment = L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
    const std::wstring shellFolders = windows + L"\\Explorer\\Shell Folders";
    std::string systemReg, userReg;
    ReadSettingsFile(prefix + "/system.reg", systemReg, kMaxRegistryBytes);
    ReadSettingsFile(prefix + "/user.reg", userReg, kMaxRegistryBytes);
    const std::wstring userSid = UserSidOf(userReg);
    const std::wstring profile = profiles + L"\\" + userSid;
    auto machine = ReadRegistryKeys(systemReg, {nt, windows, profiles, profile, machineEnvironment});
    auto user = ReadRegistryKeys(userReg, {shellFolders, L"Environment"});

    const std::wstring systemRoot = text(machine[nt], L"SystemRoot");
    set(L"SystemRoot", systemRoot);
    set(L"windir", systemRoot);
    if (systemRoot.size() >= 2 && systemRoot[1] == L':') set(L"SystemDrive", systemRoot.substr(0, 2));
    set(L"ProgramFiles", text(machine[windows], L"ProgramFilesDir"));
    set(L"ProgramFiles(x86)", text(machine[windows], L"ProgramFilesDir (x86)"));
    set(L"CommonProgramFiles", text(machine[windows], L"CommonFilesDir"));
    set(L"CommonProgramFiles(x86)", text(machine[windows], L"CommonFilesDir (x86)"));
    const std::wstring programData = ExpandVariables(text(machine[profiles], L"ProgramData"), variables);
    set(L"ProgramData", programData);
    set(L"ALLUSERSPROFILE", programData);
    set(L"PUBLIC", ExpandVariables(text(machine[profiles], L"Public"), variables));
    const std::wstring userProfile =
        userSid.empty() ? std::wstring() : ExpandVariables(text(machine[profile], L"ProfileImagePath"), variables);
    set(L"USERPROFILE", userProfile);
    if (userProfile.size() > 2 && userProfile[1] == L':') {
        set(L"HOMEDRIVE", userProfile.substr(0, 2));
        set(L"HOMEPATH", userProfile.substr(2));
        set(L"USERNAME", userProfile.substr(userProfile.find_last_of(L'\\') + 1));
    }
    set(L"APPDATA", text(user[shellFolders], L"AppData"));
    set(L"LOCALAPPDATA", text(user[shellFolders], L"Local AppData"));
    for (const auto* branch : {&machine[machineEnvironment], &user[L"Environment"]}) {
        for (const RegistryValue& value : *branch) {
            if (value.type == RegistryType::kOther) continue;
            set(value.name,
                value.type == RegistryType::kExpandString ? ExpandVariables(value.data, variables) : value.data);
        }
    }
    return variables;
}

// The Unix file a Windows path names in a prefix: the drive through
// dosdevices/<letter>:, each name matched without letter case, as Wine
// matches it. Empty when there is none.
std::string UnixPathIn(const std::string& prefix, const std::wstring& windowsPath) {
    if (windowsPath.size() < 3 || windowsPath[1] != L':' || (windowsPath[2] != L'\\' && windowsPath[2] != L'/')) {
        return std::string();
    }
    const wchar_t drive = windowsPath[0] | 0x20;
    if (drive < L'a' || drive > L'z') return std::string();
    std::string path = prefix + "/dosdevices/" + static_cast<char>(drive) + ":";
    const std::size_t root = path.size();
    std::wstring rest = windowsPath.substr(3);
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = rest.size();
        const std::string name = ToUtf8(rest.substr(start, end - start));
        start = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (path.size() > root) path.resize(path.rfind('/'));
            continue;
        }
        struct stat info {};
        if (stat((path + "/" + name).c_str(), &info) == 0) {
            path += "/" + name;
            continue;
        }
        DIR* folder = opendir(path.c_str());
        std::string match;
        for (dirent* entry; folder != nullptr && (entry = readdir(folder)) != nullptr;) {
            if (AsciiUpper(FromUtf8(entry->d_name)) == AsciiUpper(FromUtf8(name))) match = entry->d_name;
        }
        if (folder != nullptr) closedir(folder);
        if (match.empty()) return std::string();
        path += "/" + match;
    }
    return path;
}

bool IsFileIn(const std::string& prefix, const std::wstring& windowsPath) {
    struct stat info {};
    const std::string path = UnixPathIn(prefix, windowsPath);
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Which Windows program a stored command starts in a prefix, and the rest of
// it, as CreateProcessW finds it: quoted, as it stands; naming a file as a
// whole, that file; otherwise tried at each blank, shortest first, with
// ".exe" added to a name without an extension. Raises 53 when none is there.
std::pair<std::wstring, std::wstring> FindWindowsProgram(const std::string& prefix, const std::wstring& stored) {
    if (!stored.empty() && stored[0] == L'"') {
        const std::size_t close = stored.find(L'"', 1);
        const std::wstring program = stored.substr(1, close == std::wstring::npos ? close : close - 1);
        if (!IsFileIn(prefix, program)) RaiseError(kFileNotFound);
        return {program, close == std::wstring::npos ? std::wstring() : stored.substr(close + 1)};
    }
    if (IsFileIn(prefix, stored)) return {stored, std::wstring()};
    for (std::size_t at = 0; at <= stored.size(); ++at) {
        if (at < stored.size() && stored[at] != L' ' && stored[at] != L'\t') continue;
        std::wstring candidate = stored.substr(0, at);
        const std::size_t name = candidate.find_last_of(L"\\/:");
        if (candidate.find(L'.', name == std::wstring::npos ? 0 : name) == std::wstring::npos) candidate += L".exe";
        if (IsFileIn(prefix, candidate)) return {candidate, stored.substr(at)};
    }
    RaiseError(kFileNotFound);
}

enum class BoxKind { kPlain, kInformation, kError };

void ShowBox(const std::wstring& prompt, BoxKind kind, const std::wstring& title) {
    const std::string shownTitle = ToUtf8(title.empty() ? kApplicationTitle : title);
    const std::string text = ToUtf8(ReplaceAll(prompt, L"\r\n", L"\n"));
    const std::string line = shownTitle + ": " + text + "\n";
    // A standard error that is closed or whose reader has gone (SIGPIPE is
    // ignored) must not keep the dialog from the user: the write may fail.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);

    // On a desktop the user may not see standard error at all.
    if (Environment("DISPLAY") == nullptr && Environment("WAYLAND_DISPLAY") == nullptr) return;
    std::vector<std::string> zenity{"zenity"};
    switch (kind) {
        case BoxKind::kPlain: zenity.insert(zenity.end(), {"--info", "--icon-name="}); break;
        case BoxKind::kInformation: zenity.emplace_back("--info"); break;
        case BoxKind::kError: zenity.emplace_back("--error"); break;
    }
    zenity.insert(zenity.end(), {"--no-markup", "--title=" + shownTitle, "--text=" + text});
    RunAndWait(std::move(zenity));
}

}  // namespace

void SetArguments(int argc, char** argv) {
    g_argumentText.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) g_argumentText += ' ';
        g_argumentText += argv[i];
        // The process list shows argv to every local user, and a link may
        // hold a password: no copy of it stays there while a dialog is open.
        std::memset(argv[i], 0, std::strlen(argv[i]));
    }
}

std::wstring ArgumentText() {
    return FromUtf8(g_argumentText);
}

std::string SettingsFilePath(const std::wstring& application) {
    std::string folder;
    if (const char* config = Environment("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        folder = config;
    } else if (const char* home = Environment("HOME"); home != nullptr && home[0] == '/') {
        folder = std::string(home) + "/.config";
    } else {
        return std::string();
    }
    return folder + "/" + ToUtf8(application) + "/settings.ini";
}

bool HasIniSection(const std::wstring& iniText, const std::wstring& section) {
    for (std::size_t start = 0; start < iniText.size();) {
        std::size_t lineEnd = iniText.find(L'\n', start);
        if (lineEnd == std::wstring::npos) lineEnd = iniText.size();
        const std::wstring line = Trim(iniText.substr(start, lineEnd - start));
        start = lineEnd + 1;
        const auto close = line.find(L']');
        if (!line.empty() && line[0] == L'[' && close != std::wstring::npos &&
            Trim(line.substr(1, close - 1)) == section) {
            return true;
        }
    }
    return false;
}

bool FindIniValue(const std::wstring& iniText, const std::wstring& section, const std::wstring& key,
                  std::wstring& value) {
    // Plain lines: "[section]", "key=value", and ";" or "#" comments. No
    // inline comments and no length limit: a path may hold ";" and be long.
    bool inSection = false;
    for (std::size_t start = 0; start < iniText.size();) {
        std::size_t lineEnd = iniText.find(L'\n', start);
        if (lineEnd == std::wstring::npos) lineEnd = iniText.size();
        const std::wstring line = Trim(iniText.substr(start, lineEnd - start));
        start = lineEnd + 1;
        if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
        if (line[0] == L'[') {
            const auto close = line.find(L']');
            inSection = close != std::wstring::npos && Trim(line.substr(1, close - 1)) == section;
            continue;
        }
        const auto equals = line.find(L'=');
        if (!inSection || equals == std::wstring::npos) continue;
        if (Trim(line.substr(0, equals)) == key) {
            value = Trim(line.substr(equals + 1));
            return true;
        }
    }
    return false;
}

std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText) {
    g_lastRoute = SettingsRoute{};
    std::wstring iniText;
    const bool haveIni = ReadIniText(application, iniText);
    std::wstring value;
    if (haveIni && HasIniSection(iniText, section)) {
        return FindIniValue(iniText, section, key, value) ? value : defaultText;
    }

    // No such section: the settings a Windows installer wrote into a Wine
    // prefix, read from its files; Wine itself is never started for it.
    const std::string prefix = WinePrefixFolder(iniText);
    if (prefix.empty()) return defaultText;
    const RegistryValue* stored = FindRegistryValue(
        ReadPrefixKey(prefix, L"Software\\VB and VBA Program Settings\\" + application + L"\\" + section), key);
    if (stored == nullptr || stored->type == RegistryType::kOther) return defaultText;
    g_lastRoute.prefix = prefix;
    std::wstring wine;
    g_lastRoute.wine = FindIniValue(iniText, L"Wine", L"wine", wine) && !wine.empty() ? wine : L"wine";
    if (stored->type == RegistryType::kString) return stored->data;
    return ExpandVariables(stored->data, PrefixVariables(prefix));
}

void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title) {
    ShowBox(prompt, style == kMbIconInformation ? BoxKind::kInformation : BoxKind::kPlain, title);
}

namespace {

// Starts a program with exactly these arguments (argv[0] as given) and this
// environment, not waited for; raises what the logic reports.
void Spawn(const std::string& program, std::vector<std::string> arguments, char** environment,
           const std::string& missingIsNamed) {
    const std::vector<char*> argv = ArgvOf(arguments);
    const SpawnSettings settings(true);
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, program.c_str(), settings.actions(), settings.attributes(), argv.data(), environment);
    struct stat info {};
    switch (error) {
        case 0: return;
        case ENOENT:
        case ENOTDIR:
            if (stat(program.c_str(), &info) != 0) {
                // The game's own file is gone; or a runner in front of it is.
                if (missingIsNamed.empty()) RaiseError(kFileNotFound);
                throw RuntimeError{kInvalidArgument, FromUtf8(missingIsNamed + ": " + std::strerror(error))};
            }
            // It is there, and a script's interpreter is what is missing.
            if (const std::string interpreter = InterpreterOf(program);
                !interpreter.empty() && stat(interpreter.c_str(), &info) != 0) {
                throw RuntimeError{kInvalidArgument, FromUtf8(interpreter + ": " + std::strerror(error))};
            }
            break;
        case EACCES: RaiseError(kPermissionDenied);
        default: break;
    }
    throw RuntimeError{kInvalidArgument, FromUtf8(std::strerror(error))};
}

std::vector<std::string> Utf8Arguments(const std::vector<std::wstring>& arguments) {
    std::vector<std::string> bytes;
    for (const std::wstring& argument : arguments) bytes.push_back(ToUtf8(argument));
    return bytes;
}

// The arguments of a Windows command line's tail (what follows a program).
std::vector<std::wstring> ArgumentsOf(const std::wstring& tail) {
    std::vector<std::wstring> arguments = SplitCommandLine(L"x " + tail);
    arguments.erase(arguments.begin());
    return arguments;
}

// A game from a Wine prefix: the Wine command, the Windows program path (Wine
// maps it itself), the stored command's own arguments, then the line's.
void StartFromPrefix(const SettingsRoute& route, const std::wstring& commandLine, std::size_t storedLength) {
    const auto [program, storedArguments] = FindWindowsProgram(route.prefix, commandLine.substr(0, storedLength));
    std::vector<std::string> arguments = Utf8Arguments(SplitCommandLine(route.wine));
    if (arguments.empty() || arguments[0].empty()) arguments.insert(arguments.begin(), "wine");
    const std::string wine = ProgramPath(arguments[0]);
    arguments.push_back(ToUtf8(program));
    for (std::string& argument : Utf8Arguments(ArgumentsOf(storedArguments + commandLine.substr(storedLength)))) {
        arguments.push_back(std::move(argument));
    }
    // The game's environment names its prefix; ours is left as it is.
    std::vector<std::string> environment{"WINEPREFIX=" + route.prefix};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "WINEPREFIX=", 11) != 0) environment.emplace_back(*entry);
    }
    std::vector<char*> envp = ArgvOf(environment);
    const std::string wineName = arguments[0];
    Spawn(wine, std::move(arguments), envp.data(), wineName);
}

}  // namespace

void StartProcess(const std::wstring& commandLine, int /*windowStyle: no meaning here*/, std::size_t storedLength) {
    if (!g_lastRoute.prefix.empty()) {
        return StartFromPrefix(g_lastRoute, commandLine, std::min(storedLength, commandLine.size()));
    }
    // The line is built for a Windows program; split it the way one would.
    // An unquoted stored path with blanks that names a file as a whole is
    // that file, as on Windows.
    std::vector<std::wstring> split;
    const std::wstring stored = commandLine.substr(0, storedLength);
    struct stat info {};
    if (StartMayQuote(stored) && stat(ToUtf8(stored).c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        split = ArgumentsOf(commandLine.substr(storedLength));
        split.insert(split.begin(), stored);
    } else {
        split = SplitCommandLine(commandLine);
    }
    std::vector<std::string> arguments = Utf8Arguments(split);
    if (arguments.empty() || arguments[0].empty()) RaiseError(kFileNotFound);
    // This is how `wine "C:\Games\VO4\vo4.exe"` works as a stored command.
    const std::string program = ProgramPath(arguments[0]);
    Spawn(program, std::move(arguments), environ, std::string());
}

void ShowUnhandledReport(const RuntimeError& error) {
    ShowBox(FormatUnhandledReport(error), BoxKind::kError, kApplicationTitle);
}

}  // namespace platform
