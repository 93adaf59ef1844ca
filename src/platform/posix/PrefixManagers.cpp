// POSIX only: see PrefixManagers.h. What each manager writes, and where, is
// told in the README ("Games a prefix manager installed"); each manager's
// file in managers/ reads it and starts its games, and this one lists them.
#include "platform/posix/PrefixManagers.h"

#include "platform/posix/PosixMessages.h"
#include "platform/posix/managers/ManagerKit.h"

namespace platform {

namespace {

// The managers, in the order the route looks at their prefixes.
constexpr const Manager* kManagers[] = {&kLutris, &kBottles, &kHeroic, &kSteam, &kFaugusLauncher, &kPlayOnLinux};

}  // namespace

std::span<const Manager* const> Managers() {
    return kManagers;
}

std::string ManagerNamesInProse() {
    std::string names;
    const std::span<const Manager* const> managers = Managers();
    for (std::size_t i = 0; i < managers.size(); ++i) {
        if (i > 0) names += i + 1 == managers.size() ? " and " : ", ";
        names += managers[i]->helpName;
    }
    return names;
}

std::vector<PrefixCandidate> ManagedPrefixes() {
    std::vector<PrefixCandidate> found;
    for (const Manager* manager : Managers()) manager->findPrefixes(found);
    return found;
}

std::vector<std::string> WineBuildFolders() {
    std::vector<std::string> folders;
    for (const Manager* manager : Managers()) manager->addWineBuildFolders(folders);
    return folders;
}

LaunchRecipe RecipeFor(const PrefixCandidate& candidate, const std::string& prefixArch, const std::wstring& runner,
                       const std::vector<std::string>& gameArguments, const StoredSetting& game) {
    const LaunchRequest request{candidate, prefixArch, runner, gameArguments, game};
    // settings.ini's runner overrides every manager; a prefix no manager
    // records is started with plain Wine.
    if (!runner.empty() || !candidate.launch) return WineRecipe(request, {}, {});
    const PrefixLaunch& launch = *candidate.launch;
    if (!launch.arch.empty() && !prefixArch.empty() && launch.arch != prefixArch) {
        throw messages::ArchMismatch(candidate.prefix, prefixArch, launch.recorded, launch.arch);
    }
    if (!launch.unusable.empty()) throw messages::WineInSandbox(launch.unusable);
    return launch.Recipe(request);
}

}  // namespace platform
