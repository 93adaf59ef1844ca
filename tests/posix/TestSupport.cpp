/*
 * Gives the POSIX tests temporary folders, ready-made files, scoped environment changes and a way
 * to run a program and collect what it wrote. Run starts a program with a chosen environment and
 * standard streams and waits for it; WriteAsManager goes through it. What such a program leaves
 * running becomes a child of this process, a subreaper, so WaitForEveryProcessStarted and
 * WaitForRecord can reap it. Both reap whichever child has ended, so neither may run beside a Run
 * that still waits for its own.
 */
#include "posix/TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace posixtest {

namespace {
// Whatever a launcher under test starts becomes our child once the launcher
// has ended, so that "nothing was started" is waited for, not guessed.
const bool kSubreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}  // namespace

// True once waitpid reports ECHILD, that is, no child is left. A reaped child leads straight to
// the next try; only living ones cost a 10 ms sleep, so the wait ends after about 10 seconds with
// false. Without the subreaper role it is false at once, as orphans would go unseen.
bool WaitForEveryProcessStarted() {
    for (int i = 0; kSubreaper && i < 1000; ++i) {
        const pid_t pid = waitpid(-1, nullptr, WNOHANG);
        if (pid < 0 && errno == ECHILD) return true;
        if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vo4test.XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string WindowsProgramBytes() {
    std::string bytes(0x200, '\0');
    bytes[0] = 'M', bytes[1] = 'Z';
    // The PE header starts at 0x80, so the machine field is at 0x84 and the optional header at
    // 0x80 + 24 = 0x98. Numbers are little-endian: 0x4C, 0x01 reads as 0x014C.
    bytes[0x3C] = static_cast<char>(0x80);  // e_lfanew
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    bytes[0x84] = 0x4C, bytes[0x85] = 0x01;  // IMAGE_FILE_MACHINE_I386
    bytes[0x94] = static_cast<char>(0xE0);   // SizeOfOptionalHeader
    bytes[0x96] = 0x02, bytes[0x97] = 0x01;  // executable, 32-bit machine
    bytes[0x98] = 0x0B, bytes[0x99] = 0x01;  // PE32
    return bytes;
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied before the change, since setenv or unsetenv may invalidate the pointer getenv
    // returned. An unset variable leaves old_ empty, and the destructor then unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_, old_->c_str(), 1);
    else
        unsetenv(name_);
}

void WriteFile(const std::string& path, const std::string& bytes, int mode) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Runs after the stream has closed, and sets the mode exactly, whatever the umask is.
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::string WineBuildBin(const std::string& root) {
    std::filesystem::create_directories(root + "/lib/wine/i386-windows");
    std::filesystem::create_directories(root + "/bin");
    return root + "/bin";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits up to 5 seconds for the file to exist; a timeout gives an empty list. An earlier record
// must be deleted first, or it is returned at once. Each argument ends at its NUL, so "wine\0-w\0"
// gives "wine" and "-w", and empty arguments are kept.
std::vector<std::string> WaitForRecord(const std::string& path) {
    for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Reap whatever we started that has ended, so no zombie piles up.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::vector<std::string> arguments;
    const std::string bytes = ReadFile(path);
    for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
        arguments.push_back(bytes.substr(start, end - start));
    }
    return arguments;
}

namespace {
std::string ReadAll(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}
}  // namespace

Outcome Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
            Streams streams, int extraFd) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment) {
        // An empty value removes the variable, so a test can unset an inherited one but cannot
        // pass one that is set to nothing.
        if (value.empty())
            merged.erase(name);
        else
            merged[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    // envp and args point into envText and argvCopy, so neither may change before the spawn.
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (std::string& text : argvCopy) args.push_back(text.data());
    args.push_back(nullptr);

    // Ours end in the files or pipes we read; the program's ends are dup'ed.
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    char outPath[] = "/tmp/vo4stdout.XXXXXX", errPath[] = "/tmp/vo4stderr.XXXXXX";
    if (streams == Streams::kPipes) {
        // Close-on-exec keeps the original descriptors out of the program; the dup2 copies at 1
        // and 2 stay open in it.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    } else {
        out[1] = out[0] = mkostemp(outPath, O_CLOEXEC);
        if (streams == Streams::kBrokenPipe) {
            if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
            // With no reader left, the program's writes to standard error fail with EPIPE or raise
            // SIGPIPE.
            close(err[0]);
            err[0] = -1;
        } else {
            err[1] = err[0] = mkostemp(errPath, O_CLOEXEC);
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (streams == Streams::kClosed)
        posix_spawn_file_actions_addclose(&actions, 2);
    else
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 5);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
    posix_spawn_file_actions_destroy(&actions);

    Outcome outcome{};
    if (streams == Streams::kPipes) {
        // While our copies of the write ends are open, ReadAll would never see the end of the
        // pipes.
        close(out[1]);
        close(err[1]);
        // Read both to their end: they end when every process holding them has.
        std::thread errorReader([&] { outcome.standardError = ReadAll(err[0]); });
        // Both pipes are drained at the same time, as a program blocked on one full pipe would
        // never close the other.
        outcome.standardOutput = ReadAll(out[0]);
        errorReader.join();
        close(out[0]);
        close(err[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal gives 128 plus its number, as in a shell: SIGTERM, 15, gives
    // 143.
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (streams != Streams::kPipes) {
        close(out[1]);
        outcome.standardOutput = ReadFile(outPath);
        unlink(outPath);
        if (streams == Streams::kBrokenPipe) {
            close(err[1]);
        } else {
            close(err[1]);
            outcome.standardError = ReadFile(errPath);
            unlink(errPath);
        }
    }
    return outcome;
}

// The script stores its parent's command line, then its own arguments in WaitForRecord's format,
// renamed into place when complete. The record path is put between single quotes, so it must
// contain none.
void WriteRecordingZenity(const std::string& folder, const std::string& record) {
    WriteFile(folder + "/zenity",
              "#!/bin/sh\n"
              "tr '\\0' ' ' </proc/$PPID/cmdline > '" +
                  record +
                  ".cmdline'\n"
                  ": > '" +
                  record +
                  ".part'\n"
                  "for a in \"$@\"; do printf '%s\\0' \"$a\" >> '" +
                  record +
                  ".part'; done\n"
                  "mv '" +
                  record + ".part' '" + record + "'\n",
              0755);
}

// Small files that grow huge if a reader copies the long text for each value: 3 MiB times 70,000
// is about 205 GiB. The nested brackets are balanced and test depth instead.
std::vector<HostileFile> HostileManagerFiles() {
    const std::string big(3 << 20, 'k');
    std::string json = "{\"" + big + "\": {", vdf = "\"libraryfolders\"\n{\n\t\"" + big + "\"\n\t{\n";
    for (int i = 0; i < 70000; ++i) {
        json += (i == 0 ? "\"" : ", \"") + std::to_string(i) + "\": 0";
        vdf += "\t\t\"" + std::to_string(i) + "\"\t\"0\"\n";
    }
    json += "}}";
    vdf += "\t}\n}\n";
    std::string aliases = "key: &k " + std::string(1 << 20, 'k') + "\nmany:\n";
    for (int i = 0; i < 60000; ++i) aliases += "- *k\n";
    const std::string nested = "game: " + std::string(60000, '[') + std::string(60000, ']') + "\n";
    return {{"a 3 MiB key over 70,000 values", "json", json},
            {"a 3 MiB key over 70,000 values", "vdf", vdf},
            {"a 1 MiB scalar aliased 60,000 times", "yaml", aliases},
            {"60,000 nested brackets", "yaml", nested}};
}

}  // namespace posixtest

namespace posixtest {

void WriteAsManager(const std::string& format, const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const Outcome written = Run({"/usr/bin/python3", MANAGER_WRITERS, format, path, data}, {});
    // Fails the test's setup with the script's own error text, rather than letting it go on
    // without the file.
    if (written.exitStatus != 0) throw std::runtime_error("manager-writers.py: " + written.standardError);
}

}  // namespace posixtest
