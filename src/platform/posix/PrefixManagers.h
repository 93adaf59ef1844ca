// POSIX only: the Wine prefixes that prefix managers (Lutris, Bottles,
// Heroic, Steam, Faugus Launcher, PlayOnLinux) record, read from their own files and never
// by starting them, and how each manager starts a program in its prefix.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"

namespace platform {

using EnvironmentPairs = std::vector<std::pair<std::string, std::string>>;

// How a prefix's programs are started.
struct PrefixLaunch {
    enum class Kind {
        kWine,     // a Wine binary with WINEPREFIX set
        kBottles,  // bottles-cli, which applies the bottle's own settings
        kProton,   // umu-run, else Proton's own script
        kUmu,      // the manager's own umu, after its wrappers, with its variables
    };
    Kind kind = Kind::kWine;
    // Who recorded the prefix, and in which file, for messages; empty for
    // a prefix no manager records.
    std::string manager;
    // kWine: the Wine binary (empty: `wine` on PATH); kProton: the Proton
    // folder; kBottles: the bottle's Wine binary, when it is not the
    // system's.
    std::string runner;
    // kProton without a folder: the Proton umu-run fetches and keeps by
    // this name, as the manager asks it to (Lutris' "ge-proton").
    std::string protonName;
    EnvironmentPairs environment;  // the manager's own settings for the game
    std::string bottle;            // kBottles: the bottle's name
    bool flatpak = false;          // the manager is from Flatpak (kBottles: run through it)
    std::string compatData;        // kProton: STEAM_COMPAT_DATA_PATH
    std::string steamRoot;         // kProton: STEAM_COMPAT_CLIENT_INSTALL_PATH
    std::string gameId;            // kProton: GAMEID for umu-run
    std::string arch;              // "win32" or "win64" as the manager says; empty: not said
    // WINEARCH is `arch`, else the prefix's own (else win64 for Proton), as
    // Lutris sets it.
    bool archFromPrefix = false;
    // kProton: the umu the manager found for itself outside PATH; empty:
    // umu-run on PATH.
    std::string umu;
    // kUmu: the programs the manager runs umu through, in order.
    std::vector<std::string> wrappers;
    // Why its game cannot be started from here, naming the prefix and what
    // to do; empty: it can.
    std::string unusable;
};

struct PrefixCandidate {
    std::string prefix;  // the folder that holds user.reg
    PrefixLaunch launch;
};

// The prefixes the managers record, in this order: Lutris (native, then
// Flathub), Bottles (native, then Flatpak), Heroic (native, then Flatpak),
// Steam's compatdata in every library, Faugus Launcher, PlayOnLinux; within
// one, by file name.
std::vector<PrefixCandidate> ManagedPrefixes();

// The managers' files that were read and passed over, and why: too large,
// too deep, or more once read than a file of its size may hold.
std::vector<std::pair<std::string, std::string>> SkippedManagerFiles();

// The folders where the managers keep the Wine and Proton builds they run
// (Lutris' and Bottles' runners, Heroic's tools, Steam's compatibility
// tools and every library's steamapps/common), native and Flatpak.
std::vector<std::string> WineBuildFolders();

// What starts a prefix's game: the program, its arguments (argv[0] first),
// the variables it sets, and whether the route hands the link's words to the
// game unchanged (the link-safety rule).
struct LaunchRecipe {
    std::string program;
    std::vector<std::string> arguments;
    EnvironmentPairs environment;
    bool passesLinkWordsOn = false;
    std::string whyOnlySimpleTexts;  // when it does not
};

// The game of this prefix, `gameArguments` its Windows program first, as
// the prefix's manager starts it, or by `runner` (settings.ini's [Wine]
// wine=, a command of its own) when that is not empty. `prefixArch` is what
// the prefix's user.reg says; `game` the stored command as it was read and
// resolved in the prefix. Raises 5 naming what is missing or does not
// match: a runner, a tool, a Proton, the arch.
LaunchRecipe RecipeFor(const PrefixCandidate& candidate, const std::string& prefixArch, const std::wstring& runner,
                       const std::vector<std::string>& gameArguments, const StoredSetting& game);

}  // namespace platform
