// POSIX only: Heroic, native and from Flatpak (com.heroicgameslauncher.hgl):
// a game's GamesConfig/<app>.json over config.json's defaultSettings names
// its prefix and its Wine or Proton; games that kept the default have a
// prefix by title under the default folder. Its games start with that Wine
// binary, or with that Proton.
#include <algorithm>

#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/managers/ManagerKit.h"

namespace platform {

namespace {

// wineVersion.bin as Heroic starts a game with it: older files quote it in
// single quotes, which Heroic drops, every one of them, when it both starts
// and ends with one (src/backend/launcher.ts, "Fix for people with old
// config"; compatibility_layers.ts getWineFlags).
std::string HeroicWineBin(std::string bin) {
    if (!bin.empty() && bin.front() == '\'' && bin.back() == '\'')
        bin.erase(std::remove(bin.begin(), bin.end(), '\''), bin.end());
    return bin;
}

// A Heroic prefix, started with this wine version and these settings
// (`setting` gives a game's own, else the defaults).
template <typename Setting>
PrefixCandidate HeroicPrefix(const std::string& winePrefix, const std::string& file, bool flatpak,
                             const std::string& steamRoot, Setting setting) {
    const std::string bin = ExpandHome(HeroicWineBin(setting("wineVersion/bin")));
    PrefixCandidate candidate{winePrefix, {}};
    std::shared_ptr<PrefixLaunch> launch;
    if (setting("wineVersion/type") == "proton") {
        // Proton keeps the registry one folder down.
        candidate.prefix = winePrefix + "/pfx";
        auto proton = std::make_shared<ProtonLaunch>();
        // Heroic's own game id, for a game umu's database does not know
        // (src/backend/launcher.ts setupWrapperEnvVars).
        proton->run = ProtonRun{Parent(bin), winePrefix, steamRoot, "umu-0", {}};
        launch = std::move(proton);
    } else {
        auto wine = std::make_shared<WineLaunch>();
        wine->wine = bin;
        launch = std::move(wine);
    }
    launch->manager = &kHeroic;
    launch->recorded = std::string(flatpak ? "Heroic (Flatpak), " : "Heroic, ") + file;
    if (IsTrue(setting("enableEsync"))) launch->environment.emplace_back("WINEESYNC", "1");
    if (IsTrue(setting("enableFsync"))) launch->environment.emplace_back("WINEFSYNC", "1");
    launch->environment.emplace_back("WINEDLLOVERRIDES", DllOverrides({}));
    // Its own variables: [{"key": …, "value": …}, …], under the key as
    // Heroic spells it (src/common/types.ts), or as it may be corrected.
    for (const char* list : {"enviromentOptions", "environmentOptions"}) {
        for (int i = 0;; ++i) {
            const std::string item = std::string(list) + "/" + std::to_string(i);
            const std::string name = setting(item + "/key");
            if (name.empty()) break;
            launch->environment.emplace_back(name, setting(item + "/value"));
        }
    }
    candidate.launch = std::move(launch);
    return candidate;
}

std::vector<Installation> HeroicConfig() {
    return NativeAndFlatpak(XdgFolder("XDG_CONFIG_HOME", ".config") + "/heroic", "com.heroicgameslauncher.hgl",
                            "config/heroic");
}

// Games that kept the default: a prefix a title under the default folder,
// started with the default Wine. Heroic made them in Prefixes/default/<title>,
// and since 2026-04 in Prefixes/<Title> and Prefixes/shared.
template <typename Setting>
void HeroicDefaultPrefixes(std::vector<PrefixCandidate>& found, const Installation& heroic,
                           const std::string& configFile, const std::string& steamRoot, Setting byDefault) {
    std::vector<std::string> bases;
    const std::string chosen = ExpandHome(byDefault("winePrefix"));
    if (!chosen.empty()) bases.push_back(chosen);
    if (!HomeFolder().empty() && !heroic.flatpak) {
        bases.push_back(HomeFolder() + "/Games/Heroic/Prefixes/default");
        bases.push_back(HomeFolder() + "/Games/Heroic/Prefixes");
    }
    SeenFolders seen;
    for (const std::string& base : bases) {
        if (!seen.FirstTime(base)) continue;
        for (const std::string& title : FolderEntries(base)) {
            if (!IsFolder(base + "/" + title)) continue;
            found.push_back(HeroicPrefix(base + "/" + title, configFile, heroic.flatpak, steamRoot, byDefault));
        }
    }
}

void FindHeroicPrefixes(std::vector<PrefixCandidate>& found) {
    const std::string steamRoot = FirstSteamRoot();
    for (const Installation& heroic : HeroicConfig()) {
        const std::string& folder = heroic.folder;
        if (folder.empty()) continue;
        const std::string configFile = folder + "/config.json";
        const FlatValues& defaults = ReadManagerFile(ReadJsonValues, configFile);
        const auto byDefault = [&](const std::string& key) { return Get(defaults, "defaultSettings/" + key); };
        for (const std::string& name : FolderEntries(folder + "/GamesConfig", ".json")) {
            const std::string app = name.substr(0, name.size() - 5);
            const std::string file = folder + "/GamesConfig/" + name;
            const FlatValues& game = ReadManagerFile(ReadJsonValues, file);
            const auto setting = [&](const std::string& key) {
                const std::string value = Get(game, app + "/" + key);
                return value.empty() ? byDefault(key) : value;
            };
            const std::string winePrefix = ExpandHome(setting("winePrefix"));
            if (!winePrefix.empty())
                found.push_back(HeroicPrefix(winePrefix, file, heroic.flatpak, steamRoot, setting));
        }
        if (IsFolder(folder)) HeroicDefaultPrefixes(found, heroic, configFile, steamRoot, byDefault);
    }
}

// Its tools: the Wine and Proton builds it fetched.
void AddHeroicWineBuilds(std::vector<std::string>& folders) {
    if (!HomeFolder().empty()) AddBelow(folders, HeroicConfig(), "/tools");
}

}  // namespace

constinit const Manager kHeroic{"Heroic", "Heroic", FindHeroicPrefixes, AddHeroicWineBuilds};

}  // namespace platform
