// POSIX only: what a program file is, on this system and in a Wine prefix,
// for the link-safety rule (StoredCommand.h): its kind by its first bytes,
// and whether it lies where the system's own programs do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/StoredCommand.h"

namespace platform {

// The prefix Wine uses when none is named: $WINEPREFIX, else ~/.wine.
std::string DefaultWinePrefix();

// A file on this system: its kind, and whether it is one of the system's
// programs: one of Wine's own by its header, or (links followed) in
// /bin, /sbin, /usr/bin, /usr/sbin, /usr/lib, /usr/libexec, /lib,
// /usr/local/bin or /usr/local/sbin, where the shells and the other
// programs that read their arguments as commands live; in a package
// manager's folders (/nix/store, /gnu/store, /run/current-system/sw,
// ~/.nix-profile, Homebrew's, /snap, Flatpak's, ~/.cargo/bin); or in a
// build of Wine's own below its lib*/wine folder.
ProgramFacts HostProgramFacts(const std::wstring& file);

// The file that Wine starts for a program name in a prefix (empty: the
// default one): an absolute Unix path as it stands, a Windows drive path
// through the prefix's drives (".exe" tried first for a name without an
// extension, as Wine does). Nothing for a bare or relative name.
std::optional<std::wstring> FindUnderWine(const std::wstring& name, const std::wstring& prefix);

// A file that Wine runs in that prefix: as on this system, and also a system
// program when it lies in the prefix's Windows folder (by identity, however
// the path is spelt).
ProgramFacts FactsUnderWine(const std::wstring& file, const std::wstring& prefix);

// Whether a file (links followed) lies in one of these folders or below
// one, by the folders' identities.
bool LiesBelow(const std::wstring& file, const std::vector<std::string>& folders);

// Whether a word given to a program started here names a file or folder
// that is there (relative to our folder, which the program inherits).
bool ExistsHere(const std::wstring& word);

// The same for a program Wine runs in that prefix (empty: the default one):
// a Windows drive path through the prefix's drives, else as here, with "\"
// read as "/" as well.
bool ExistsUnderWine(const std::wstring& word, const std::wstring& prefix);

// The link-safety rule on a route that posix_spawn starts, through wrappers
// and Wine; `prefix` is the one Wine uses when the command names none
// (empty: Wine's default here).
// `why`, when given, gets why not (see PassesLinkWordsOn).
bool SpawnPassesLinkWordsOn(const std::wstring& command, const std::wstring& prefix, std::wstring* why = nullptr);
// The same, given what ResolveStoredCommand found for the command without
// its leading NAME=value words (with FindPosixFile).
bool SpawnPassesLinkWordsOn(const std::wstring& command, const StoredProgram& program, const std::wstring& prefix,
                            std::wstring* why = nullptr);

// The same for a stored Windows command of this prefix that a runner known
// to pass an argument list on (a manager's Wine, umu-run, Proton) is given,
// and the program it resolved to there: that program is asked of as it is,
// never looked up again.
bool GamePassesLinkWordsOn(const std::wstring& stored, const StoredProgram& game, const std::string& prefix,
                           std::wstring* why = nullptr);

// The same for the game behind a runner of its own (plain Wine, or
// settings.ini's wine= command): the runner's chain, the game after it, is
// known to hand the game its arguments unchanged, and the game passes them
// on. The game is found and read once for both.
bool RunnerPassesGameOn(const std::wstring& runner, const std::wstring& stored, const StoredProgram& game,
                        const std::string& prefix, std::wstring* why = nullptr);

}  // namespace platform
