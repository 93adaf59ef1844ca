// Real files and real processes for the POSIX tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace posixtest {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets an environment variable for one test (nothing: unsets it), and puts
// it back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

void WriteFile(const std::string& path, const std::string& bytes, int mode = 0644);

// `root` laid out as a build of Wine (bin/ beside lib/wine/, as WineHQ's and
// the managers' builds are): a stand-in `wine` in the bin/ returned counts as
// Wine's own there, as Wine is known by where it lies.
std::string WineBuildBin(const std::string& root);

// The head of a 32-bit Windows program, as a linker writes it: a DOS header
// whose e_lfanew points at "PE\0\0", an i386 COFF header and a PE32
// optional header. What the launcher reads of a stand-in Windows game that
// Wine (a stand-in here too) never runs.
std::string WindowsProgramBytes();
std::string ReadFile(const std::string& path);

// The NUL-ended arguments that the stand-in game recorded, once the file is
// there; empty after a few seconds without it.
std::vector<std::string> WaitForRecord(const std::string& path);

// Waits until every process that this test process, or a program it ran,
// has started has ended (bounded: a few seconds); false if one is left.
bool WaitForEveryProcessStarted();

struct Outcome {
    int exitStatus;
    std::string standardError;
    std::string standardOutput;
};

// What the program gets as its standard output and error.
enum class Streams {
    kFiles,       // each a file of its own, read into the outcome
    kPipes,       // each a pipe that we read until its end
    kBrokenPipe,  // standard error a pipe whose reader has gone
    kClosed,      // standard error closed
};

// Runs a program with exactly these arguments and environment changes (an
// empty value removes the variable) and waits for it. `extraFd`, when not
// negative, is left open in the program as its descriptor 5.
Outcome Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
            Streams streams = Streams::kFiles, int extraFd = -1);

// A prefix manager's file written by that manager's own writer
// (manager-writers.py: PyYAML as Lutris and Bottles call it, JSON as Heroic
// writes it, Faugus Launcher's games.json) from `data`, JSON; `format` is
// "lutris", "bottles", "heroic" or "faugus".
void WriteAsManager(const std::string& format, const std::string& path, const std::string& data);

// Valid files under the readers' 4 MiB cap that would eat the machine if
// a reader kept what they say: a key of 3 MiB over many values (Heroic's
// JSON, Steam's VDF), a 1 MiB scalar aliased 60,000 times and 60,000 nested
// brackets (Lutris' YAML). `format` is "json", "vdf" or "yaml".
struct HostileFile {
    const char* name;
    const char* format;
    std::string text;
};
std::vector<HostileFile> HostileManagerFiles();

// A stand-in `zenity` in `folder` that records its arguments to `record`,
// and what the process list shows of the program that opened it to
// `record`.cmdline.
void WriteRecordingZenity(const std::string& folder, const std::string& record);

}  // namespace posixtest
