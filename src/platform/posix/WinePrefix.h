// POSIX only: a Wine prefix, read as the text Wine keeps it in, never by
// starting Wine: the values of one key of its user.reg, the %VARIABLES% that
// a 32-bit Windows program sees in it, where a Windows path lies on this
// file system, and the command line Wine builds for a program.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/FileRead.h"
#include "platform/posix/WineRegistry.h"

namespace platform {

// A prefix's registry files run to a few MiB; a larger one is not read.
constexpr std::size_t kMaxRegistryBytes = 64 << 20;

// The values of one key (path relative to HKEY_CURRENT_USER) of the prefix's
// user.reg, and whether the file could be read at all.
struct PrefixKey {
    FileRead read = FileRead::kMissing;
    std::vector<RegistryValue> values;
    std::string arch;  // "win32" or "win64" as the file's head says; empty: not said
};
PrefixKey ReadPrefixKey(const std::string& prefix, const std::wstring& keyPath);

// What a 32-bit Windows program knows as %VARIABLES% in that prefix, keyed
// by upper-case name, built as Wine builds its environment: the system's
// folders, then the machine's and the user's Environment branches, each
// with its plain values first and its expandable ones after them, in the
// order of their names. In a 64-bit prefix %ProgramFiles% and
// %CommonProgramFiles% are the "(x86)" folders, as a 32-bit program sees
// them. No value passes kMaxExpandedLength.
std::map<std::wstring, std::wstring> PrefixVariables(const std::string& prefix);

// A Windows drive path made full as Windows makes it before a file is
// opened: "/" read as "\", runs of separators as one, "." and ".." segments
// resolved (never above the drive's root), one trailing period of each
// folder's name dropped, and the trailing periods and blanks of the last
// name. Anything but a drive path ("X:\..." or "X:/...") gives empty.
std::wstring NormalizeWindowsPath(const std::wstring& path);

// The Unix file a Windows path names in a prefix: normalised, then the drive
// through dosdevices/<letter>:, each name matched without letter case, as
// Wine matches it. Empty when there is none.
std::string UnixPathIn(const std::string& prefix, const std::wstring& windowsPath);

// The Windows name itself when it names a regular file in the prefix, for
// the shared resolver; nothing otherwise.
std::optional<std::wstring> FindFileIn(const std::string& prefix, const std::wstring& windowsName);

// The command line that Wine makes for a Windows program from the Unix
// arguments it is given (the program first), as its loader quotes them.
std::wstring WineCommandLine(const std::vector<std::wstring>& arguments);

}  // namespace platform
