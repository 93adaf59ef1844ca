// POSIX only: Bottles, native and from Flatpak (com.usebottles.bottles): a
// bottle's bottle.yml names its prefix, runner and arch; its game starts
// through bottles-cli, which applies the bottle's own settings.
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/managers/ManagerKit.h"

namespace platform {

namespace {

struct BottlesLaunch final : PrefixLaunch {
    std::string wine;    // the bottle's Wine binary, when it is not the system's
    std::string bottle;  // the bottle's name
    bool flatpak = false;

    LaunchRecipe Recipe(const LaunchRequest& request) const override;
};

LaunchRecipe BottlesLaunch::Recipe(const LaunchRequest& request) const {
    // Up to 64.1 bottles-cli joins the words with blanks and runs them
    // through a shell (bottles/frontend/cli/cli.py,
    // bottles/backend/wine/winecommand.py); 65.0 quotes each; a bottle with
    // gamescope writes them into a script unquoted. Which one is installed
    // cannot be told.
    RequireRunner(request.candidate, wine);
    LaunchRecipe recipe;
    recipe.program = RequireOnPath(flatpak ? "flatpak" : "bottles-cli", request.candidate);
    recipe.arguments =
        flatpak ? std::vector<std::string>{"flatpak", "run", "--command=bottles-cli", "com.usebottles.bottles"}
                : std::vector<std::string>{"bottles-cli"};
    const std::vector<std::string>& game = request.gameArguments;
    recipe.arguments.insert(recipe.arguments.end(), {"run", "-b", bottle, "-e", game[0], "--"});
    recipe.arguments.insert(recipe.arguments.end(), game.begin() + 1, game.end());
    recipe.environment = environment;
    recipe.environment.emplace_back("WINEPREFIX", "");
    SetPassesOn(recipe, false, messages::kBottlesCliShell);
    return recipe;
}

// Where an installation of Bottles keeps its bottles: data.yml's
// custom_bottles_path when it is a folder and not one of the desktop
// portal's, which Bottles passes over too (bottles/backend/globals.py).
std::string BottlesFolder(const std::string& root) {
    const std::string custom =
        ExpandHome(Get(ReadManagerFile(ReadYamlValues, root + "/data.yml"), "custom_bottles_path"));
    const bool portal = custom.find("/run/user/") != std::string::npos && custom.find("/doc/") != std::string::npos;
    return !custom.empty() && !portal && IsFolder(custom) ? custom : root + "/bottles";
}

std::vector<Installation> BottlesData() {
    return NativeAndFlatpak(XdgFolder("XDG_DATA_HOME", ".local/share") + "/bottles", "com.usebottles.bottles",
                            "data/bottles");
}

// One bottle of this installation; none when its bottle.yml says nothing.
void ReadBottle(std::vector<PrefixCandidate>& found, const Installation& bottles, const std::string& name,
                std::string folder) {
    // A bottle kept elsewhere leaves a placeholder that says where.
    const std::string placeholder = Get(ReadManagerFile(ReadYamlValues, folder + "/placeholder.yml"), "Path");
    if (!placeholder.empty()) folder = ExpandHome(placeholder);
    const FlatValues& bottle = ReadManagerFile(ReadYamlValues, folder + "/bottle.yml");
    if (bottle.empty()) return;
    std::string prefix = folder;
    const std::string path = Get(bottle, "Path");
    if (IsTrue(Get(bottle, "Custom_Path")) && !path.empty()) prefix = ExpandHome(path);
    auto launch = std::make_shared<BottlesLaunch>();
    launch->manager = &kBottles;
    launch->recorded = std::string(bottles.flatpak ? "Bottles (Flatpak), " : "Bottles, ") + folder + "/bottle.yml";
    launch->bottle = Get(bottle, "Name").empty() ? name : Get(bottle, "Name");
    launch->flatpak = bottles.flatpak;
    launch->arch = Get(bottle, "Arch");
    const std::string runner = Get(bottle, "Runner");
    if (!runner.empty() && runner.rfind("sys-", 0) != 0) {
        // A Proton runner keeps its Wine one folder down
        // (bottles/backend/wine/winecommand.py, utils/steam.py).
        const std::string runnerFolder = bottles.folder + "/runners/" + runner;
        const bool isProton = IsRegularFile(runnerFolder + "/toolmanifest.vdf") || IsProtonFolder(runnerFolder);
        launch->wine = runnerFolder + (isProton ? "/files/bin/wine" : "/bin/wine");
    }
    found.push_back({prefix, std::move(launch)});
}

void FindBottlesPrefixes(std::vector<PrefixCandidate>& found) {
    for (const Installation& installation : BottlesData()) {
        if (installation.folder.empty()) continue;
        const std::string bottles = BottlesFolder(installation.folder);
        for (const std::string& name : FolderEntries(bottles))
            ReadBottle(found, installation, name, bottles + "/" + name);
    }
}

// Its runners: the Wine and Proton builds it fetched.
void AddBottlesWineBuilds(std::vector<std::string>& folders) {
    if (!HomeFolder().empty()) AddBelow(folders, BottlesData(), "/runners");
}

}  // namespace

constinit const Manager kBottles{"Bottles", "Bottles", FindBottlesPrefixes, AddBottlesWineBuilds};

}  // namespace platform
