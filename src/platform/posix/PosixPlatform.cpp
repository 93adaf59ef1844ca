// POSIX only: the contract's services on a POSIX system (argv, an INI file
// under the user's config folder, standard error and zenity, posix_spawn).
// Everything platform-independent belongs in the shared files above.
#include "platform/posix/PosixPlatform.h"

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
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/Program.h"
#include "platform/Text.h"
#include "platform/WindowsCommandLine.h"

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

// False when the file cannot be read, whatever the reason: for settings that
// is the same as no file. Only a regular file counts, opened without
// blocking, so that a FIFO or a device in its place (a link to /dev/zero, a
// pipe nobody writes) can neither hang nor flood the program.
bool ReadSettingsFile(const std::string& path, std::string& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[4096];
    while (ok) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        ok = got > 0 && bytes.size() + static_cast<std::size_t>(got) <= kMaxSettingsBytes;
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
    const std::string path = SettingsFilePath(application);
    if (path.empty()) return defaultText;
    std::string bytes;
    if (!ReadSettingsFile(path, bytes)) return defaultText;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);

    std::wstring value;
    return FindIniValue(FromUtf8(bytes), section, key, value) ? value : defaultText;
}

void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title) {
    ShowBox(prompt, style == kMbIconInformation ? BoxKind::kInformation : BoxKind::kPlain, title);
}

void StartProcess(const std::wstring& commandLine, int /*windowStyle: no meaning here*/) {
    // The line is built for a Windows program; split it the way one would.
    std::vector<std::string> arguments;
    for (const std::wstring& argument : SplitCommandLine(commandLine)) arguments.push_back(ToUtf8(argument));
    if (arguments.empty() || arguments[0].empty()) RaiseError(kFileNotFound);
    // A bare name is looked up on PATH, as Windows searches for one: this is
    // how `wine "C:\Games\VO4\vo4.exe"` works as a stored command.
    const std::string program = arguments[0].find('/') == std::string::npos ? FindOnPath(arguments[0]) : arguments[0];

    const std::vector<char*> argv = ArgvOf(arguments);
    const SpawnSettings settings(true);
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, program.c_str(), settings.actions(), settings.attributes(), argv.data(), environ);
    struct stat info {};
    switch (error) {
        case 0: return;
        case ENOENT:
        case ENOTDIR:
            // The game's own file is gone; or it is there, and a script's
            // interpreter is what is missing.
            if (stat(program.c_str(), &info) != 0) RaiseError(kFileNotFound);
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

void ShowUnhandledReport(const RuntimeError& error) {
    ShowBox(FormatUnhandledReport(error), BoxKind::kError, kApplicationTitle);
}

}  // namespace platform
