// POSIX only: plain Wine, as a prefix no manager records is started, and as
// the managers whose runner is a Wine binary start theirs: that binary with
// WINEPREFIX set, or settings.ini's runner, which overrides every manager.
#include "platform/StoredCommand.h"
#include "platform/Utf8.h"
#include "platform/WindowsCommandLine.h"
#include "platform/posix/ProgramFacts.h"
#include "platform/posix/Spawn.h"
#include "platform/posix/managers/ManagerKit.h"

namespace platform {

LaunchRecipe WineRecipe(const LaunchRequest& request, const std::string& wine, EnvironmentPairs environment) {
    const PrefixCandidate& candidate = request.candidate;
    const bool explicitRunner = !request.runner.empty();
    RequireRunner(candidate, wine);
    const std::wstring runnerText =
        explicitRunner ? request.runner : (wine.empty() ? std::wstring(L"wine") : QuoteArgument(FromUtf8(wine)));
    const StoredProgram found = ResolveStoredCommand(runnerText, FindPosixFile);
    if (!found.Found()) RaiseProgramNotFound(found, true, runnerText);
    std::wstring why;
    // A manager's Wine binary hands the game an argument list; a runner of
    // settings.ini's is a chain of its own, the game after it, and the
    // game's own stored words are asked of too. One that may not be run gets
    // nothing: its start says why.
    // The manager's Wine counts only as the system's own or a Wine build's:
    // a script of that name elsewhere may do anything.
    const auto knownWine = [&] {
        if (HostProgramFacts(found.file).system) return true;
        why = messages::NotOwnWine(found.file);
        return false;
    };
    const bool passes =
        !IsRunnable(ToUtf8(found.file)) ||
        ((!explicitRunner && !wine.empty())
             ? knownWine() && GamePassesOn(request, &why)
             : RunnerPassesGameOn(runnerText, request.game.text, request.game.program, candidate.prefix, &why));
    LaunchRecipe recipe;
    recipe.program = ToUtf8(found.file);
    // The runner's own words, split as a command line's tail.
    const std::vector<std::wstring> words = SplitCommandLine(L"x " + found.arguments);
    recipe.arguments = {ToUtf8(found.written)};
    for (std::size_t i = 1; i < words.size(); ++i) recipe.arguments.push_back(ToUtf8(words[i]));
    recipe.arguments.insert(recipe.arguments.end(), request.gameArguments.begin(), request.gameArguments.end());
    recipe.environment = std::move(environment);
    recipe.environment.insert(recipe.environment.begin(), {"WINEPREFIX", candidate.prefix});
    SetPassesOn(recipe, passes, why);
    return recipe;
}

LaunchRecipe WineLaunch::Recipe(const LaunchRequest& request) const {
    return WineRecipe(request, wine, environment);
}

}  // namespace platform
