// POSIX only: starting programs. Where a program's name is found, what a
// started program gets from us, and why a start failed, in the numbers the
// logic reports.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/RuntimeError.h"
#include "platform/StoredCommand.h"

namespace platform {

// The file a program's name stands for: a name with a "/" when it is a
// regular file; a bare name at the first PATH entry that holds an executable
// regular file of that name (else the first that holds one it may not run,
// so that the start says why). Nothing when there is none.
std::optional<std::string> FindProgramFile(const std::string& name);

// Whether this user may run the file (it is there and executable).
bool IsRunnable(const std::string& path);

// What a start of a file this user may not run raises: 70, naming the file
// when `named` (a runner in front of the game).
RuntimeError NotRunnable(const std::string& program, bool named);

// The same, for the shared resolver.
std::optional<std::wstring> FindPosixFile(const std::wstring& name);

// Starts `program` with exactly these arguments (argv[0] as given) and
// `environment` ("NAME=value" each), not waited for: every signal at its
// default and none blocked, descriptors 0, 1 and 2 only, and a pipe among
// them replaced by /dev/null. Raises 53 when the file is gone (5 naming it
// when `named`: a runner in front of the game, never the game's own file),
// 70 when it may not be run (naming it when `named`), and 5 with the
// system's text otherwise: a folder, a script's missing interpreter.
void StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, bool named);

// Raises 5 naming a program that cannot be found or run and why: "wine:
// command not found" for a bare name, the system's reason for a path (gone,
// a folder, not a regular file).
[[noreturn]] void RaiseCannotRun(const std::string& name);

// A stored command's program that the resolver did not find. One bare word
// is the game, as on Windows: 53, or 70 for a name that is there but no file
// to run; a runner in front of the game (a bare first word with more after
// it, or any Wine command when `runner`) is named, as RaiseCannotRun says.
[[noreturn]] void RaiseProgramNotFound(const StoredProgram& program, bool runner, const std::wstring& stored);

// Our own environment, with each of `pairs` set to its value (or left out
// when the value is empty), the later of two with the same name winning.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& pairs);

// Runs a program found on PATH with these arguments and waits for it. Its
// exit status, or -1 when it could not be started or did not exit; what it
// wrote to standard error and standard output, up to 64 KiB each, when
// `standardError` or `standardOutput` is given.
int RunAndWait(const std::vector<std::string>& arguments, std::string* standardError = nullptr,
               std::string* standardOutput = nullptr);

}  // namespace platform
