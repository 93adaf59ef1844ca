// POSIX only: Lutris, native and from Flathub (net.lutris.Lutris, which
// keeps the same folders under ~/.var/app; lutris/settings.py): a game's
// YAML file under games/ names its prefix and Wine version, over the
// defaults of runners/wine.yml; the game starts with that Wine, or with a
// Proton through umu as Lutris runs one.
#include <algorithm>
#include <optional>

#include "platform/Utf8.h"
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/SettingsFile.h"
#include "platform/posix/Spawn.h"
#include "platform/posix/managers/ManagerKit.h"

namespace platform {

namespace {

struct LutrisLaunch final : PrefixLaunch {
    std::string wine;                 // by a Wine binary (empty: `wine` on PATH)
    std::optional<ProtonRun> proton;  // by a Proton instead
    // A Proton umu-run fetches and keeps by this name, as Lutris asks it to
    // ("ge-proton"); the Proton's folder is then empty.
    std::string protonName;
    bool flatpak = false;

    LaunchRecipe Recipe(const LaunchRequest& request) const override;
    LaunchRecipe ByName(const LaunchRequest& request, EnvironmentPairs variables) const;
};

LaunchRecipe LutrisLaunch::Recipe(const LaunchRequest& request) const {
    EnvironmentPairs variables = environment;
    // The game's arch, else the prefix's own (lutris/runners/wine.py
    // wine_arch); a Proton prefix not known otherwise is 64-bit
    // (lutris/util/wine/proton.py update_proton_env).
    const std::string wineArch = !arch.empty()                 ? arch
                                 : !request.prefixArch.empty() ? request.prefixArch
                                 : proton                      ? std::string("win64")
                                                               : std::string();
    if (!wineArch.empty()) variables.insert(variables.begin(), {"WINEARCH", wineArch});
    if (!proton) return WineRecipe(request, wine, std::move(variables));
    if (protonName.empty()) return ProtonRecipe(request, *proton, std::move(variables));
    return ByName(request, std::move(variables));
}

// A Proton the manager has umu-run fetch by name: umu-run only.
LaunchRecipe LutrisLaunch::ByName(const LaunchRequest& request, EnvironmentPairs variables) const {
    const PrefixCandidate& candidate = request.candidate;
    const auto umu = UmuToRun(proton->umu);
    std::wstring why;
    const bool passes = GamePassesOn(request, &why);
    // Flathub's Lutris runs the umu inside its sandbox, which is not to be
    // reached from here.
    if (!umu && flatpak) {
        throw messages::CommandNeededFor("umu-run", candidate.prefix, recorded, messages::kInstallUmuRemedy);
    }
    const auto [program, argv0] =
        umu ? *umu : std::make_pair(RequireOnPath("umu-run", candidate), std::string("umu-run"));
    LaunchRecipe recipe;
    recipe.program = program;
    recipe.arguments = {argv0};
    recipe.environment = std::move(variables);
    recipe.environment.insert(
        recipe.environment.end(),
        {{"WINEPREFIX", proton->compatData}, {"PROTONPATH", protonName}, {"GAMEID", proton->gameId}});
    recipe.arguments.insert(recipe.arguments.end(), request.gameArguments.begin(), request.gameArguments.end());
    SetPassesOn(recipe, passes, why);
    return recipe;
}

// Where Lutris looks for a Proton by its name
// (lutris/util/wine/proton.py _iter_proton_locations): its own runners, then
// Steam's compatibilitytools.d and every library's steamapps/common.
std::vector<std::string> LutrisProtonPlaces(const std::string& data) {
    std::vector<std::string> places = {data + "/runners/wine", data + "/runners/proton"};
    for (const std::string& root : SteamRoots()) places.push_back(root + "/compatibilitytools.d");
    for (const SteamLibrary& library : SteamLibraries()) places.push_back(library.folder + "/steamapps/common");
    return places;
}

// The Proton folder of this name in one of those places; empty when none is
// there.
std::string LutrisProton(const std::vector<std::string>& places, const std::string& version) {
    if (version.empty() || version.find('/') != std::string::npos || version == "." || version == "..") return {};
    for (const std::string& place : places) {
        if (IsProtonFolder(place + "/" + version)) return place + "/" + version;
    }
    return {};
}

// The Wine prefix that holds a program, as Lutris finds it for a game
// without "prefix:" (lutris/util/wine/prefix.py): the nearest folder above
// it with drive_c and user.reg.
std::string PrefixAbove(const std::string& program) {
    if (program.empty() || program[0] != '/') return {};
    for (std::string folder = Parent(program); folder != "/"; folder = Parent(folder)) {
        if (IsFolder(folder + "/drive_c") && IsRegularFile(folder + "/user.reg")) return folder;
    }
    return {};
}

// The umu Lutris would run (lutris/util/wine/proton.py get_umu_path):
// lutris.conf's umu_path, then umu-run on PATH (empty: the launch looks
// there itself), then umu/ in /app/share, /usr/local/share, /usr/share, /opt
// and Lutris' own runtime, umu_run.py before umu-run. From Flathub, the
// first three are inside its sandbox, and only its runtime is seen here.
std::string LutrisUmu(const std::string& config, const std::string& data, bool flatpak) {
    std::wstring settings;
    std::wstring custom;
    std::vector<std::string> places;
    if (ReadSettingsText(config + "/lutris.conf", settings) && FindIniValue(settings, L"lutris", L"umu_path", custom) &&
        !custom.empty()) {
        places.push_back(ExpandHome(ToUtf8(custom)));
    }
    std::vector<std::string> after;
    if (!flatpak) after = {"/app/share/umu", "/usr/local/share/umu", "/usr/share/umu", "/opt/umu"};
    after.push_back(data + "/runtime/umu");
    const auto first = [](const std::vector<std::string>& folders) -> std::string {
        for (const std::string& folder : folders) {
            for (const char* entry : {"/umu_run.py", "/umu-run"}) {
                if (IsRegularFile(folder + entry)) return folder + entry;
            }
        }
        return {};
    };
    if (std::string configured = first(places); !configured.empty()) return configured;
    if (FindProgramFile("umu-run")) return {};
    return first(after);
}

// One installation of Lutris: its folders, and what its games share,
// looked up once, when a game first needs it.
struct LutrisInstallation {
    std::string config;
    std::string data;
    bool flatpak;
    std::vector<std::string> protonPlaces;
    std::optional<std::string> umu;
};

bool IsSystemWine(const std::string& version) {
    return version == "system" || version.rfind("System ", 0) == 0;
}

// What starts a game of this Wine version (`customWine`: the game's
// custom_wine_path) in this prefix, as Lutris chooses it.
void ChooseRunner(LutrisLaunch& launch, LutrisInstallation& lutris, const std::string& version,
                  const std::string& prefix, const std::string& customWine) {
    // The named versions of lutris/util/wine/wine.py WINE_PATHS.
    static const std::pair<const char*, const char*> kNamed[] = {
        {"winehq-devel", "/opt/wine-devel/bin/wine"},
        {"winehq-staging", "/opt/wine-staging/bin/wine"},
        {"wine-development", "/usr/lib/wine-development/wine"},
    };
    const auto named =
        std::find_if(std::begin(kNamed), std::end(kNamed), [&](const auto& pair) { return version == pair.first; });
    if (lutris.protonPlaces.empty() && version != "ge-proton") lutris.protonPlaces = LutrisProtonPlaces(lutris.data);
    const std::string proton = version == "ge-proton" ? std::string() : LutrisProton(lutris.protonPlaces, version);
    if (version == "ge-proton" || !proton.empty()) {
        if (!lutris.umu) lutris.umu = LutrisUmu(lutris.config, lutris.data, lutris.flatpak);
        launch.proton = ProtonRun{proton, prefix, FirstSteamRoot(), "umu-default", *lutris.umu};
        // umu-run fetches GE-Proton by this name (lutris/util/wine/proton.py).
        if (proton.empty()) launch.protonName = "GE-Proton";
    } else if (lutris.flatpak && (IsSystemWine(version) || named != std::end(kNamed))) {
        // Flathub's Lutris runs the Wine of its sandbox; another Wine would
        // update the prefix.
        launch.unusable = messages::WineInSandboxText(prefix, launch.recorded, version);
    } else if (IsSystemWine(version)) {
        // The Wine on PATH.
    } else if (named != std::end(kNamed)) {
        launch.wine = named->second;
    } else if (version == "custom") {
        launch.wine = ExpandHome(customWine);
    } else {
        launch.wine = lutris.data + "/runners/wine/" + version + "/bin/wine";
    }
}

void ReadLutris(std::vector<PrefixCandidate>& found, LutrisInstallation& lutris) {
    // Lutris keeps its configuration in the first when it exists.
    const std::string base = IsFolder(lutris.config) ? lutris.config : lutris.data;
    const FlatValues& runner = ReadManagerFile(ReadYamlValues, base + "/runners/wine.yml");
    for (const std::string& name : FolderEntries(base + "/games", ".yml")) {
        const std::string file = base + "/games/" + name;
        const FlatValues& game = ReadManagerFile(ReadYamlValues, file);
        std::string prefix = ExpandHome(Get(game, "game/prefix"));
        if (prefix.empty()) prefix = PrefixAbove(ExpandHome(Get(game, "game/exe")));
        if (prefix.empty()) continue;
        const auto setting = [&](const std::string& key) {
            const std::string value = Get(game, "wine/" + key);
            return value.empty() ? Get(runner, "wine/" + key) : value;
        };
        // Lutris' own default since 0.5.19 when neither file names one.
        std::string version = setting("version");
        if (version.empty()) version = "ge-proton";
        auto launch = std::make_shared<LutrisLaunch>();
        launch->manager = &kLutris;
        launch->recorded = std::string(lutris.flatpak ? "Lutris (Flatpak), " : "Lutris, ") + file;
        launch->arch = Get(game, "game/arch");
        launch->flatpak = lutris.flatpak;
        ChooseRunner(*launch, lutris, version, prefix, setting("custom_wine_path"));
        // Lutris turns both on unless its file says otherwise.
        if (!IsFalse(setting("esync"))) launch->environment.emplace_back("WINEESYNC", "1");
        if (!IsFalse(setting("fsync"))) launch->environment.emplace_back("WINEFSYNC", "1");
        EnvironmentPairs overrides = ValuesBelow(game, "wine/overrides");
        if (overrides.empty()) overrides = ValuesBelow(runner, "wine/overrides");
        launch->environment.emplace_back("WINEDLLOVERRIDES", DllOverrides(overrides));
        for (auto& pair : ValuesBelow(game, "system/env")) launch->environment.push_back(pair);
        found.push_back({prefix, std::move(launch)});
    }
}

std::vector<Installation> LutrisData() {
    return NativeAndFlatpak(XdgFolder("XDG_DATA_HOME", ".local/share") + "/lutris", "net.lutris.Lutris", "data/lutris");
}

void FindLutrisPrefixes(std::vector<PrefixCandidate>& found) {
    for (const auto& [data, flatpak] : LutrisData()) {
        if (data.empty()) continue;
        LutrisInstallation lutris{flatpak ? FlatpakFolder("net.lutris.Lutris", "config/lutris")
                                          : XdgFolder("XDG_CONFIG_HOME", ".config") + "/lutris",
                                  data,
                                  flatpak,
                                  {},
                                  {}};
        ReadLutris(found, lutris);
    }
}

// Its runners: the Wine and Proton builds it fetched.
void AddLutrisWineBuilds(std::vector<std::string>& folders) {
    if (!HomeFolder().empty()) AddBelow(folders, LutrisData(), "/runners");
}

}  // namespace

constinit const Manager kLutris{"Lutris", "Lutris", FindLutrisPrefixes, AddLutrisWineBuilds};

}  // namespace platform
