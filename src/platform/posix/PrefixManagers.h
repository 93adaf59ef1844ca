// POSIX only: the Wine prefixes that prefix managers record, read from their
// own files and never by starting them, and how each manager starts a
// program in its prefix. Each manager is one file of managers/ (its reader,
// what it records of a prefix and its recipe), registered in the one list of
// PrefixManagers.cpp that the route, --help and the check read.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"

namespace platform {

using EnvironmentPairs = std::vector<std::pair<std::string, std::string>>;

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

struct PrefixCandidate;
struct Manager;

// What a recipe is asked for: RecipeFor's parameters.
struct LaunchRequest {
    const PrefixCandidate& candidate;
    const std::string& prefixArch;  // as the prefix's user.reg says
    const std::wstring& runner;     // settings.ini's wine=; empty: the manager's own
    const std::vector<std::string>& gameArguments;
    const StoredSetting& game;  // the stored command, as it was read and resolved in the prefix
};

// What a manager recorded of one prefix, and how it starts a game there;
// each manager's file has its own kind.
struct PrefixLaunch {
    virtual ~PrefixLaunch() = default;
    virtual LaunchRecipe Recipe(const LaunchRequest& request) const = 0;

    const Manager* manager = nullptr;  // who recorded the prefix
    std::string recorded;              // that manager and its file, for messages
    std::string arch;                  // "win32" or "win64" as the manager says; empty: not said
    EnvironmentPairs environment;      // the manager's own settings for the game
    // Why its game cannot be started from here, naming the prefix and what
    // to do; empty: it can.
    std::string unusable;
};

struct PrefixCandidate {
    std::string prefix;  // the folder that holds user.reg
    // What its manager recorded; none: a prefix no manager records, started
    // with plain Wine.
    std::shared_ptr<const PrefixLaunch> launch;
};

// A prefix manager, as the route, --help and the check know it.
struct Manager {
    const char* name;      // as --check names it
    const char* helpName;  // as --help names it
    // Its prefixes, read from its own files (native, then Flatpak; within
    // one, by file name).
    void (*findPrefixes)(std::vector<PrefixCandidate>& found);
    // The folders where it keeps the Wine and Proton builds it runs.
    void (*addWineBuildFolders)(std::vector<std::string>& folders);
};

// Every manager, in the order the route looks at their prefixes.
std::span<const Manager* const> Managers();

// The managers as --help names them: "A, B and C".
std::string ManagerNamesInProse();

// Who recorded a prefix, and in which file, for messages; and the manager's
// name alone. Empty for a prefix no manager records.
std::string RecordedBy(const PrefixCandidate& candidate);
std::string ManagerName(const PrefixCandidate& candidate);

// The prefixes the managers record, in the order of Managers().
std::vector<PrefixCandidate> ManagedPrefixes();

// The managers' files that were read and passed over, and why: too large,
// too deep, or more once read than a file of its size may hold.
std::vector<std::pair<std::string, std::string>> SkippedManagerFiles();

// The folders where the managers keep the Wine and Proton builds they run
// (Lutris' and Bottles' runners, Heroic's tools, Steam's compatibility
// tools and every library's steamapps/common), native and Flatpak.
std::vector<std::string> WineBuildFolders();

// The game of this prefix, `gameArguments` its Windows program first, as
// the prefix's manager starts it, or by `runner` (settings.ini's [Wine]
// wine=, a command of its own) when that is not empty. `prefixArch` is what
// the prefix's user.reg says; `game` the stored command as it was read and
// resolved in the prefix. Raises 5 naming what is missing or does not
// match: a runner, a tool, a Proton, the arch.
LaunchRecipe RecipeFor(const PrefixCandidate& candidate, const std::string& prefixArch, const std::wstring& runner,
                       const std::vector<std::string>& gameArguments, const StoredSetting& game);

}  // namespace platform
