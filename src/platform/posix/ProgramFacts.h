// POSIX only: what a program file is, on this system and in a Wine prefix,
// for the link-safety rule (StoredCommand.h): its kind by its first bytes,
// and whether it lies where the system's own programs do.
#pragma once

#include <optional>
#include <string>

#include "platform/StoredCommand.h"

namespace platform {

// The prefix Wine uses when none is named: $WINEPREFIX, else ~/.wine.
std::string DefaultWinePrefix();

// A file on this system: its kind, and whether it (links followed) lies in
// /bin, /sbin, /usr/bin, /usr/sbin, /usr/lib, /usr/libexec, /lib or
// /usr/local/bin or /usr/local/sbin, where the shells and the other
// programs that read their arguments as commands live.
ProgramFacts HostProgramFacts(const std::wstring& file);

// The file that Wine starts for a program name in a prefix (empty: the
// default one): an absolute Unix path as it stands, a Windows drive path
// through the prefix's drives (".exe" tried first for a name without an
// extension, as Wine does). Nothing for a bare or relative name.
std::optional<std::wstring> FindUnderWine(const std::wstring& name, const std::wstring& prefix);

// A file that Wine runs in that prefix: as on this system, and also a system
// program when it lies in the prefix's Windows folder.
ProgramFacts FactsUnderWine(const std::wstring& file, const std::wstring& prefix);

}  // namespace platform
