// POSIX only: see Spawn.h.
#include "platform/posix/Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/RuntimeError.h"
#include "platform/Utf8.h"
#include "platform/posix/PosixMessages.h"

extern char** environ;

#include "platform/posix/FileRead.h"

namespace platform {

namespace {

bool IsPipe(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// The argv or envp that the spawn functions take; it points into `texts`.
std::vector<char*> PointersInto(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Everything a program we start gets from us: every signal at its default
// and none blocked, whatever the shell or service that started us ignored or
// blocked (we ignore SIGPIPE ourselves), and descriptors 0, 1 and 2 only.
// For a game, which outlives us by hours, a pipe among those three becomes
// /dev/null: whoever reads our output through a pipe is done when we are.
// `standardError`, when not negative, becomes the program's descriptor 2.
class SpawnSettings {
public:
    SpawnSettings(bool outlivesUs, int standardError, int standardOutput = -1) {
        if ((error_ = posix_spawnattr_init(&attributes_)) != 0) return;
        haveAttributes_ = true;
        if ((error_ = posix_spawn_file_actions_init(&actions_)) != 0) return;
        haveActions_ = true;
        sigset_t everySignal, none;
        sigfillset(&everySignal);
        sigdelset(&everySignal, SIGKILL);
        sigdelset(&everySignal, SIGSTOP);
        sigemptyset(&none);
        Check(posix_spawnattr_setsigdefault(&attributes_, &everySignal));
        Check(posix_spawnattr_setsigmask(&attributes_, &none));
        Check(posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
        for (int fd = 0; outlivesUs && fd <= 2; ++fd) {
            if (IsPipe(fd)) Check(posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_RDWR, 0));
        }
        if (standardError >= 0) Check(posix_spawn_file_actions_adddup2(&actions_, standardError, 2));
        if (standardOutput >= 0) Check(posix_spawn_file_actions_adddup2(&actions_, standardOutput, 1));
        // glibc 2.34 and later; nothing else we hold open reaches the program.
        Check(posix_spawn_file_actions_addclosefrom_np(&actions_, 3));
    }
    ~SpawnSettings() {
        if (haveActions_) posix_spawn_file_actions_destroy(&actions_);
        if (haveAttributes_) posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    // Zero, or the first error that setting them up gave.
    int error() const { return error_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    void Check(int result) {
        if (error_ == 0) error_ = result;
    }
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
    bool haveActions_ = false, haveAttributes_ = false;
    int error_ = 0;
};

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

}  // namespace

std::optional<std::string> FindProgramFile(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        return IsRegularFile(name) ? std::optional<std::string>(name) : std::nullopt;
    }
    // As execvp looks for it.
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    std::optional<std::string> deniedOne;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (IsRegularFile(candidate)) {
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            if (!deniedOne) deniedOne = candidate;
        }
        if (end == folders.size()) break;
        start = end + 1;
    }
    return deniedOne;
}

bool IsRunnable(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

RuntimeError NotRunnable(const std::string& program, bool named) {
    return named ? messages::SystemSays(messages::kNotRunnable, program, EACCES) : StandardError(kPermissionDenied);
}

std::optional<std::wstring> FindPosixFile(const std::wstring& name) {
    const std::optional<std::string> file = FindProgramFile(ToUtf8(name));
    return file ? std::optional<std::wstring>(FromUtf8(*file)) : std::nullopt;
}

void RaiseCannotRun(const std::string& name) {
    if (name.find('/') == std::string::npos) throw messages::CommandNotFound(name);
    struct stat info {};
    if (stat(name.c_str(), &info) != 0) throw messages::SystemSays(messages::kProgramMissing, name, errno);
    throw messages::SystemSays(messages::kNotAProgram, name, S_ISDIR(info.st_mode) ? EISDIR : EACCES);
}

void RaiseProgramNotFound(const StoredProgram& program, bool runner, const std::wstring& stored) {
    if (runner || program.runner) {
        // An unquoted path with a blank that is there, but no program,
        // is named whole.
        struct stat info {};
        const bool whole = !program.quoted && stat(ToUtf8(stored).c_str(), &info) == 0;
        RaiseCannotRun(ToUtf8(whole ? stored : program.written));
    }
    // The game's own name: there, but no file to run (a folder), as Windows
    // says it; or gone.
    struct stat info {};
    if (!program.written.empty() && stat(ToUtf8(program.written).c_str(), &info) == 0) RaiseError(kPermissionDenied);
    RaiseError(kFileNotFound);
}

std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::string> environment;
    const auto ours = [&](const char* entry) {
        for (const auto& [name, value] : pairs) {
            if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=') return true;
        }
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!ours(*entry)) environment.emplace_back(*entry);
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        bool later = false;
        for (std::size_t j = i + 1; j < pairs.size(); ++j) later = later || pairs[j].first == pairs[i].first;
        if (!later && !pairs[i].second.empty()) environment.push_back(pairs[i].first + "=" + pairs[i].second);
    }
    return environment;
}

void StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, bool named) {
    std::vector<std::string> argvTexts = arguments, envTexts = environment;
    const std::vector<char*> argv = PointersInto(argvTexts);
    const std::vector<char*> envp = PointersInto(envTexts);
    const SpawnSettings settings(true, -1);
    if (settings.error() != 0) throw messages::SystemSays(messages::kSpawnFailed, "", settings.error());
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), settings.actions(), settings.attributes(), argv.data(),
                                  const_cast<char* const*>(envp.data()));
    struct stat info {};
    switch (error) {
        case 0: return;
        case ENOENT:
        case ENOTDIR:
            if (stat(program.c_str(), &info) != 0) {
                // The game's own file is gone; or a runner in front of it is.
                if (!named) RaiseError(kFileNotFound);
                throw messages::SystemSays(messages::kProgramMissing, program, error);
            }
            // It is there, and a script's interpreter is what is missing.
            if (const std::string interpreter = InterpreterOf(program);
                !interpreter.empty() && stat(interpreter.c_str(), &info) != 0) {
                throw messages::SystemSays(messages::kInterpreterMissing, interpreter, error);
            }
            break;
        case EACCES:
            if (stat(program.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                throw messages::SystemSays(messages::kNotAProgram, program, EISDIR);
            throw NotRunnable(program, named);
        default: break;
    }
    throw messages::SystemSays(error == ENOEXEC ? messages::kNotAProgram : messages::kSpawnFailed, "", error);
}

int RunAndWait(const std::vector<std::string>& arguments, std::string* standardError, std::string* standardOutput) {
    std::vector<std::string> argvTexts = arguments;
    const std::vector<char*> argv = PointersInto(argvTexts);
    // A file rather than a pipe: a helper of the program's that outlives it
    // cannot keep us waiting for the end of a pipe.
    const auto captureFile = [](std::string* into) {
        if (into == nullptr) return -1;
        int fd = memfd_create("capture", MFD_CLOEXEC);
        if (fd < 0) {
            // An unnamed file where the system keeps its temporary ones, as
            // tmpfile() makes it.
            std::string name = P_tmpdir "/vo4launcher-XXXXXX";
            fd = mkstemp(name.data());
            if (fd >= 0) unlink(name.c_str());
        }
        return fd;
    };
    const int capture = captureFile(standardError), output = captureFile(standardOutput);
    int status = -1;
    {
        const SpawnSettings settings(false, capture, output);
        pid_t pid = 0;
        if (settings.error() == 0 &&
            posix_spawnp(&pid, argv[0], settings.actions(), settings.attributes(), argv.data(), environ) == 0) {
            int waited = 0;
            pid_t result = 0;
            while ((result = waitpid(pid, &waited, 0)) < 0 && errno == EINTR) {
            }
            if (result == pid && WIFEXITED(waited)) status = WEXITSTATUS(waited);
        }
    }
    for (const auto& [fd, into] : {std::pair<int, std::string*>{capture, standardError}, {output, standardOutput}}) {
        if (fd < 0) continue;
        char buffer[4096];
        lseek(fd, 0, SEEK_SET);
        for (ssize_t got = 0; into->size() < 65536 && (got = read(fd, buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            into->append(buffer, static_cast<std::size_t>(got));
        }
        close(fd);
    }
    return status;
}

}  // namespace platform
