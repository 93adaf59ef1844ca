// POSIX only: a Proton, as Steam, Heroic and Lutris start a prefix's game
// with one: umu-run when there is one, else Proton's own script.
#include "platform/Utf8.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/ProgramFacts.h"
#include "platform/posix/Spawn.h"
#include "platform/posix/managers/ManagerKit.h"

namespace platform {

namespace {

// A Proton is known by the Wine build it carries (files/, or dist/ in
// older ones) beside its own script.
bool KnownProton(const std::string& folder) {
    for (const char* build : {"/files/bin/wine", "/dist/bin/wine"}) {
        if (IsRegularFile(folder + build) && HostProgramFacts(FromUtf8(folder + build)).system) return true;
    }
    return false;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> UmuToRun(const std::string& own) {
    if (!own.empty()) return std::make_pair(own, own);
    if (const std::optional<std::string> onPath = FindProgramFile("umu-run")) {
        return std::make_pair(*onPath, std::string("umu-run"));
    }
    return std::nullopt;
}

LaunchRecipe ProtonRecipe(const LaunchRequest& request, const ProtonRun& run, EnvironmentPairs environment) {
    const PrefixCandidate& candidate = request.candidate;
    const auto umu = UmuToRun(run.umu);
    // Never one that umu-run would fetch in its place.
    if (run.folder.empty() || !FindProgramFile(run.folder + "/proton")) {
        throw messages::RunnerGone(candidate.prefix, "Proton",
                                   run.folder.empty() ? std::string("(not recorded)") : run.folder,
                                   RecordedBy(candidate), messages::kRunnerGoneRemedy);
    }
    // umu-run and Proton's own script hand an argument list to Wine.
    std::wstring why;
    if (!umu && !KnownProton(run.folder)) {
        why = messages::HoldsNoWineBuild(FromUtf8(run.folder));
    }
    LaunchRecipe recipe;
    const bool passes = why.empty() && GamePassesOn(request, &why);
    recipe.environment = std::move(environment);
    if (umu) {
        recipe.program = umu->first;
        recipe.arguments = {umu->second};
        recipe.environment.insert(recipe.environment.end(),
                                  {{"WINEPREFIX", run.compatData}, {"PROTONPATH", run.folder}, {"GAMEID", run.gameId}});
    } else {
        recipe.program = run.folder + "/proton";
        recipe.arguments = {recipe.program, "run"};
        recipe.environment.insert(recipe.environment.end(), {{"STEAM_COMPAT_DATA_PATH", run.compatData},
                                                             {"STEAM_COMPAT_CLIENT_INSTALL_PATH", run.steamRoot},
                                                             {"WINEPREFIX", ""}});
    }
    recipe.arguments.insert(recipe.arguments.end(), request.gameArguments.begin(), request.gameArguments.end());
    SetPassesOn(recipe, passes, why);
    return recipe;
}

LaunchRecipe ProtonLaunch::Recipe(const LaunchRequest& request) const {
    return ProtonRecipe(request, run, environment);
}

}  // namespace platform
