// POSIX only: what the managers' files share: reading a manager's file, the
// folders of a Flatpak, the two ways a prefix's game is started that several
// managers use (a Wine binary, Wine.cpp; a Proton, Proton.cpp), Steam's
// roots and libraries (Steam.cpp), and the messages of a missing runner.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/ManagerFiles.h"
#include "platform/posix/PosixMessages.h"
#include "platform/posix/PrefixManagers.h"

namespace platform {

// The managers, one file each; PrefixManagers.cpp lists them.
extern const Manager kLutris, kBottles, kHeroic, kSteam, kFaugusLauncher, kPlayOnLinux;

// A manager's file through its reader, read once while it stays the same
// file; one it passes over is noted for --check, and the rest are read as if
// it were not there.
using Reader = FlatValues (*)(const std::string&, std::string*);
const FlatValues& ReadManagerFile(Reader reader, const std::string& path);

// A small file's bytes; empty when it is not one.
std::string FileText(const std::string& path);

std::string Get(const FlatValues& values, const std::string& key);
bool IsFalse(const std::string& value);
bool IsTrue(const std::string& value);
std::string Parent(const std::string& path);

// A folder a Flatpak app keeps in the home folder (~/.var/app/APP/PATH);
// empty without a home folder.
std::string FlatpakFolder(const std::string& app, const std::string& path);

// A manager's folder as installed natively and from Flatpak.
struct Installation {
    std::string folder;
    bool flatpak;
};
std::vector<Installation> NativeAndFlatpak(const std::string& native, const std::string& app, const std::string& inApp);

// Each installation's folder with `below` added, where it has one.
void AddBelow(std::vector<std::string>& folders, const std::vector<Installation>& installations, const char* below);

// The DLL overrides as WINEDLLOVERRIDES writes them, with Wine's menu builder
// off, as every manager has it.
std::string DllOverrides(const EnvironmentPairs& overrides);

// A folder is a Proton when it holds Proton's own script.
bool IsProtonFolder(const std::string& folder);

// Steam's roots (native, Flatpak, Snap), every library of every root, and
// the first root, for Proton's STEAM_COMPAT_CLIENT_INSTALL_PATH (empty: no
// Steam). Steam.cpp.
struct SteamLibrary {
    std::string root;  // the root whose lists name it
    std::string folder;
};
std::vector<std::string> SteamRoots();
std::vector<SteamLibrary> SteamLibraries();
std::string FirstSteamRoot();

// Raises 5 with this text.

// The manager's runner, when it names one, is there: it is never replaced
// by another Wine, which would update the prefix and lose the manager's
// settings.
void RequireRunner(const PrefixCandidate& candidate, const std::string& runner);

// A program found on PATH that a launch needs, or a message naming it and
// the prefix.
std::string RequireOnPath(const std::string& name, const PrefixCandidate& candidate);

// Whether the game's own stored command hands the link's words on in the
// prefix: the one place a recipe asks it.
bool GamePassesOn(const LaunchRequest& request, std::wstring* why);

// The recipe's answer to the link-safety rule, and why not.
void SetPassesOn(LaunchRecipe& recipe, bool passes, const std::wstring& why);

// A Wine binary with WINEPREFIX set (empty `wine`: `wine` on PATH), or
// settings.ini's runner; `environment` the game's variables before
// WINEPREFIX. Wine.cpp.
LaunchRecipe WineRecipe(const LaunchRequest& request, const std::string& wine, EnvironmentPairs environment);

// A prefix a manager starts with a Wine binary of its own.
struct WineLaunch : PrefixLaunch {
    std::string wine;  // empty: `wine` on PATH
    LaunchRecipe Recipe(const LaunchRequest& request) const override;
};

// A Proton: umu-run, else Proton's own script. Proton.cpp.
struct ProtonRun {
    std::string folder;      // the Proton's folder
    std::string compatData;  // STEAM_COMPAT_DATA_PATH
    std::string steamRoot;   // STEAM_COMPAT_CLIENT_INSTALL_PATH
    std::string gameId;      // GAMEID for umu-run
    // The umu the manager found for itself outside PATH; empty: umu-run on
    // PATH.
    std::string umu;
};
LaunchRecipe ProtonRecipe(const LaunchRequest& request, const ProtonRun& run, EnvironmentPairs environment);

// The umu a manager runs: its own when it found one, else umu-run on PATH;
// the file and argv[0] as each is named.
std::optional<std::pair<std::string, std::string>> UmuToRun(const std::string& own);

// A prefix a manager starts with a Proton.
struct ProtonLaunch : PrefixLaunch {
    ProtonRun run;
    LaunchRecipe Recipe(const LaunchRequest& request) const override;
};

}  // namespace platform
