// POSIX only: see PrefixManagers.h. What each manager writes, and where, is
// told in the README ("Games a prefix manager installed"); here only what we
// read of it, and how each starts a game.
#include "platform/posix/PrefixManagers.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/RuntimeError.h"
#include "platform/StoredCommand.h"
#include "platform/Utf8.h"
#include "platform/WindowsCommandLine.h"
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/ManagerFiles.h"
#include "platform/posix/ProgramFacts.h"
#include "platform/posix/Spawn.h"

namespace platform {

namespace {

// A manager's files are small; anything larger is not one of them.
constexpr std::size_t kMaxManagerFileBytes = 4 << 20;

std::string FileText(const std::string& path) {
    std::string bytes;
    return ReadRegularFile(path, bytes, kMaxManagerFileBytes) == FileRead::kRead ? bytes : std::string();
}

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> Entries(const std::string& folder, const std::string& ending = "") {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr;) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name.size() < ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0) {
            continue;
        }
        names.push_back(name);
    }
    if (dir != nullptr) closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string Get(const FlatValues& values, const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

bool IsFalse(const std::string& value) {
    return value == "false" || value == "False" || value == "no" || value == "0";
}

bool IsTrue(const std::string& value) {
    return value == "true" || value == "True" || value == "yes" || value == "1";
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string XdgFolder(const char* variable, const std::string& fallback) {
    const char* value = Environment(variable);
    if (value != nullptr && value[0] == '/') return value;
    return HomeFolder().empty() ? std::string() : HomeFolder() + "/" + fallback;
}

// A folder a Flatpak app keeps in the home folder (~/.var/app/APP/PATH);
// empty without a home folder.
std::string FlatpakFolder(const std::string& app, const std::string& path) {
    return HomeFolder().empty() ? std::string() : HomeFolder() + "/.var/app/" + app + "/" + path;
}

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The DLL overrides as WINEDLLOVERRIDES writes them, with Wine's menu builder
// off, as every manager has it.
std::string DllOverrides(const EnvironmentPairs& overrides) {
    std::string text;
    for (const auto& [dll, mode] : overrides) text += dll + "=" + mode + ";";
    return text + "winemenubuilder.exe=d";
}

// Steam's roots, as Steam and its Flatpak keep them.
std::vector<std::string> SteamRoots() {
    if (HomeFolder().empty()) return {};
    return {XdgFolder("XDG_DATA_HOME", ".local/share") + "/Steam", HomeFolder() + "/.steam/steam",
            FlatpakFolder("com.valvesoftware.Steam", "data/Steam")};
}

// Where Steam is, for Proton's STEAM_COMPAT_CLIENT_INSTALL_PATH; empty when
// it is not installed.
std::string FirstSteamRoot() {
    for (const std::string& root : SteamRoots()) {
        if (IsFolder(root)) return root;
    }
    return std::string();
}

void Lutris(std::vector<PrefixCandidate>& found) {
    const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config") + "/lutris";
    const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share") + "/lutris";
    // Lutris keeps its configuration in the first when it exists.
    const std::string base = IsFolder(config) ? config : data;
    const FlatValues runner = ReadYamlValues(FileText(base + "/runners/wine.yml"));
    for (const std::string& name : Entries(base + "/games", ".yml")) {
        const std::string file = base + "/games/" + name;
        const FlatValues game = ReadYamlValues(FileText(file));
        const std::string prefix = ExpandHome(Get(game, "game/prefix"));
        if (prefix.empty()) continue;
        std::string version = Get(game, "wine/version");
        if (version.empty()) version = Get(runner, "wine/version");
        PrefixCandidate candidate{prefix, {}};
        PrefixLaunch& launch = candidate.launch;
        launch.manager = "Lutris, " + file;
        launch.arch = Get(game, "game/arch");
        const auto setting = [&](const std::string& key) {
            const std::string value = Get(game, "wine/" + key);
            return value.empty() ? Get(runner, "wine/" + key) : value;
        };
        if (Lower(version).find("proton") != std::string::npos) {
            launch.kind = PrefixLaunch::Kind::kProton;
            // Under runners/wine, or under runners/proton in newer Lutris.
            launch.runner = data + "/runners/wine/" + version;
            if (!IsFolder(launch.runner) && IsFolder(data + "/runners/proton/" + version)) {
                launch.runner = data + "/runners/proton/" + version;
            }
            launch.compatData = prefix;
            launch.steamRoot = FirstSteamRoot();
            launch.gameId = "umu-default";
        } else if (!version.empty() && version != "system") {
            launch.runner = data + "/runners/wine/" + version + "/bin/wine";
        }
        if (!launch.arch.empty()) launch.environment.emplace_back("WINEARCH", launch.arch);
        // Lutris turns both on unless its file says otherwise.
        if (!IsFalse(setting("esync"))) launch.environment.emplace_back("WINEESYNC", "1");
        if (!IsFalse(setting("fsync"))) launch.environment.emplace_back("WINEFSYNC", "1");
        EnvironmentPairs overrides = ValuesBelow(game, "wine/overrides");
        if (overrides.empty()) overrides = ValuesBelow(runner, "wine/overrides");
        launch.environment.emplace_back("WINEDLLOVERRIDES", DllOverrides(overrides));
        for (auto& pair : ValuesBelow(game, "system/env")) launch.environment.push_back(pair);
        found.push_back(std::move(candidate));
    }
}

void Bottles(std::vector<PrefixCandidate>& found) {
    const struct {
        std::string root;
        bool flatpak;
    } roots[] = {
        {XdgFolder("XDG_DATA_HOME", ".local/share") + "/bottles", false},
        {FlatpakFolder("com.usebottles.bottles", "data/bottles"), true},
    };
    for (const auto& [root, flatpak] : roots) {
        if (root.empty()) continue;
        for (const std::string& name : Entries(root + "/bottles")) {
            std::string folder = root + "/bottles/" + name;
            // A bottle kept elsewhere leaves a placeholder that says where.
            const std::string placeholder = Get(ReadYamlValues(FileText(folder + "/placeholder.yml")), "Path");
            if (!placeholder.empty()) folder = ExpandHome(placeholder);
            const FlatValues bottle = ReadYamlValues(FileText(folder + "/bottle.yml"));
            if (bottle.empty()) continue;
            std::string prefix = folder;
            const std::string path = Get(bottle, "Path");
            if (IsTrue(Get(bottle, "Custom_Path")) && !path.empty()) prefix = ExpandHome(path);
            PrefixCandidate candidate{prefix, {}};
            PrefixLaunch& launch = candidate.launch;
            launch.kind = PrefixLaunch::Kind::kBottles;
            launch.manager = std::string(flatpak ? "Bottles (Flatpak), " : "Bottles, ") + folder + "/bottle.yml";
            launch.bottle = Get(bottle, "Name").empty() ? name : Get(bottle, "Name");
            launch.flatpak = flatpak;
            launch.arch = Get(bottle, "Arch");
            const std::string runner = Get(bottle, "Runner");
            if (!runner.empty() && runner.rfind("sys-", 0) != 0)
                launch.runner = root + "/runners/" + runner + "/bin/wine";
            found.push_back(std::move(candidate));
        }
    }
}

// A Heroic prefix, started with this wine version and these settings
// (`setting` gives a game's own, else the defaults).
template <typename Setting>
PrefixCandidate HeroicPrefix(const std::string& winePrefix, const std::string& file, bool flatpak,
                             const std::string& app, const std::string& steamRoot, Setting setting) {
    const std::string bin = ExpandHome(setting("wineVersion/bin"));
    PrefixCandidate candidate{winePrefix, {}};
    PrefixLaunch& launch = candidate.launch;
    launch.manager = std::string(flatpak ? "Heroic (Flatpak), " : "Heroic, ") + file;
    if (setting("wineVersion/type") == "proton") {
        // Proton keeps the registry one folder down.
        candidate.prefix = winePrefix + "/pfx";
        launch.kind = PrefixLaunch::Kind::kProton;
        launch.runner = Parent(bin);
        launch.compatData = winePrefix;
        launch.steamRoot = steamRoot;
        launch.gameId = "umu-" + (app.empty() ? std::string("0") : app);
    } else {
        launch.runner = bin;
    }
    if (IsTrue(setting("enableEsync"))) launch.environment.emplace_back("WINEESYNC", "1");
    if (IsTrue(setting("enableFsync"))) launch.environment.emplace_back("WINEFSYNC", "1");
    launch.environment.emplace_back("WINEDLLOVERRIDES", DllOverrides({}));
    // Its own variables: [{"key": …, "value": …}, …].
    for (int i = 0;; ++i) {
        const std::string name = setting("environmentOptions/" + std::to_string(i) + "/key");
        if (name.empty()) break;
        launch.environment.emplace_back(name, setting("environmentOptions/" + std::to_string(i) + "/value"));
    }
    return candidate;
}

void Heroic(std::vector<PrefixCandidate>& found) {
    const struct {
        std::string folder;
        bool flatpak;
    } configs[] = {
        {XdgFolder("XDG_CONFIG_HOME", ".config") + "/heroic", false},
        {FlatpakFolder("com.heroicgameslauncher.hgl", "config/heroic"), true},
    };
    const std::string steamRoot = FirstSteamRoot();
    for (const auto& [folder, flatpak] : configs) {
        if (folder.empty()) continue;
        const std::string configFile = folder + "/config.json";
        const FlatValues defaults = ReadJsonValues(FileText(configFile));
        const auto byDefault = [&](const std::string& key) { return Get(defaults, "defaultSettings/" + key); };
        for (const std::string& name : Entries(folder + "/GamesConfig", ".json")) {
            const std::string app = name.substr(0, name.size() - 5);
            const std::string file = folder + "/GamesConfig/" + name;
            const FlatValues game = ReadJsonValues(FileText(file));
            const auto setting = [&](const std::string& key) {
                const std::string value = Get(game, app + "/" + key);
                return value.empty() ? byDefault(key) : value;
            };
            const std::string winePrefix = ExpandHome(setting("winePrefix"));
            if (!winePrefix.empty()) found.push_back(HeroicPrefix(winePrefix, file, flatpak, app, steamRoot, setting));
        }
        // Games that kept the default: a prefix a title under the default
        // folder, started with the default Wine.
        std::string base = ExpandHome(byDefault("winePrefix"));
        if (base.empty() && !HomeFolder().empty() && !flatpak) base = HomeFolder() + "/Games/Heroic/Prefixes/default";
        if (base.empty() || !IsFolder(folder)) continue;
        for (const std::string& title : Entries(base)) {
            if (!IsFolder(base + "/" + title)) continue;
            found.push_back(HeroicPrefix(base + "/" + title, configFile, flatpak, "", steamRoot, byDefault));
        }
    }
}

void Steam(std::vector<PrefixCandidate>& found) {
    SeenFolders seen;
    for (const std::string& root : SteamRoots()) {
        if (!seen.FirstTime(root)) continue;
        std::vector<std::string> libraries{root};
        // Older Steam keeps the list in steamapps/, newer in config/ too.
        for (const char* list : {"/steamapps/libraryfolders.vdf", "/config/libraryfolders.vdf"}) {
            for (const std::string& path : ReadVdfPaths(FileText(root + list))) libraries.push_back(ExpandHome(path));
        }
        for (const std::string& library : libraries) {
            if (library != root && !seen.FirstTime(library)) continue;
            const std::string compat = library + "/steamapps/compatdata";
            for (const std::string& appId : Entries(compat)) {
                const std::string data = compat + "/" + appId;
                if (!IsFolder(data + "/pfx")) continue;
                PrefixCandidate candidate{data + "/pfx", {}};
                PrefixLaunch& launch = candidate.launch;
                launch.kind = PrefixLaunch::Kind::kProton;
                launch.manager = "Steam, " + data;
                // Line 2 of config_info is <proton>/files/share/fonts/.
                const std::string info = FileText(data + "/config_info");
                const std::size_t second = info.find('\n');
                std::string fonts = second == std::string::npos ? std::string() : info.substr(second + 1);
                fonts = fonts.substr(0, fonts.find('\n'));
                for (const char* tail : {"/files/share/fonts/", "/dist/share/fonts/", "/files/share/fonts"}) {
                    const std::string end = tail;
                    if (fonts.size() > end.size() && fonts.compare(fonts.size() - end.size(), end.size(), end) == 0) {
                        launch.runner = fonts.substr(0, fonts.size() - end.size());
                        break;
                    }
                }
                launch.compatData = data;
                launch.steamRoot = root;
                launch.gameId = appId;
                found.push_back(std::move(candidate));
            }
        }
    }
}

void PlayOnLinux(std::vector<PrefixCandidate>& found) {
    if (HomeFolder().empty()) return;
    const std::string base = HomeFolder() + "/.PlayOnLinux";
    for (const std::string& name : Entries(base + "/wineprefix")) {
        const std::string prefix = base + "/wineprefix/" + name;
        std::string version, arch;
        const std::string config = FileText(prefix + "/playonlinux.cfg");
        for (std::size_t start = 0; start < config.size();) {
            std::size_t end = config.find('\n', start);
            if (end == std::string::npos) end = config.size();
            const std::string line = config.substr(start, end - start);
            start = end + 1;
            if (line.rfind("VERSION=", 0) == 0) version = line.substr(8);
            if (line.rfind("ARCH=", 0) == 0) arch = line.substr(5);
        }
        PrefixCandidate candidate{prefix, {}};
        PrefixLaunch& launch = candidate.launch;
        launch.manager = "PlayOnLinux, " + prefix + "/playonlinux.cfg";
        if (arch.empty()) arch = "x86";
        launch.arch = arch == "amd64" ? "win64" : "win32";
        if (!version.empty()) launch.runner = base + "/wine/linux-" + arch + "/" + version + "/bin/wine";
        launch.environment.emplace_back("WINEDLLOVERRIDES", DllOverrides({}));
        found.push_back(std::move(candidate));
    }
}

[[noreturn]] void RaiseUnusable(const std::string& what) {
    throw RuntimeError{kInvalidArgument, FromUtf8(what)};
}

// The manager's runner is never replaced by another Wine: that would update
// the prefix and lose the manager's settings.
void RequireRunner(const PrefixCandidate& candidate, const std::string& runner) {
    if (runner.empty() || FindProgramFile(runner)) return;
    RaiseUnusable("Wine prefix " + candidate.prefix + ": its runner " + runner + " is gone (" +
                  candidate.launch.manager + ")");
}

// A program found on PATH that a launch needs, or a message naming it and
// the prefix.
std::string RequireOnPath(const std::string& name, const PrefixCandidate& candidate) {
    const std::optional<std::string> file = FindProgramFile(name);
    if (!file) {
        RaiseUnusable(name + ": command not found, needed for the Wine prefix " + candidate.prefix + " (" +
                      candidate.launch.manager + ")");
    }
    return *file;
}

}  // namespace

std::vector<PrefixCandidate> ManagedPrefixes() {
    std::vector<PrefixCandidate> found;
    Lutris(found);
    Bottles(found);
    Heroic(found);
    Steam(found);
    PlayOnLinux(found);
    return found;
}

LaunchRecipe RecipeFor(const PrefixCandidate& candidate, const std::string& prefixArch, const std::wstring& runner,
                       const std::vector<std::string>& gameArguments, const std::wstring& stored) {
    const bool explicitRunner = !runner.empty();
    const PrefixLaunch launch = explicitRunner ? PrefixLaunch{} : candidate.launch;
    if (!launch.arch.empty() && !prefixArch.empty() && launch.arch != prefixArch) {
        RaiseUnusable("Wine prefix " + candidate.prefix + " is " + prefixArch + ", but " + launch.manager + " says " +
                      launch.arch);
    }
    LaunchRecipe recipe;
    recipe.environment = launch.environment;
    switch (launch.kind) {
        case PrefixLaunch::Kind::kWine: {
            RequireRunner(candidate, launch.runner);
            const std::wstring runnerText =
                explicitRunner
                    ? runner
                    : (launch.runner.empty() ? std::wstring(L"wine") : QuoteArgument(FromUtf8(launch.runner)));
            const StoredProgram found = ResolveStoredCommand(runnerText, FindPosixFile);
            if (!found.Found()) RaiseProgramNotFound(found, true, runnerText);
            // A manager's Wine binary hands the game an argument list; a
            // runner of settings.ini's is a chain of its own, the game after
            // it. One that may not be run gets nothing: its start says why.
            recipe.passesLinkWordsOn =
                !IsRunnable(ToUtf8(found.file)) ||
                (explicitRunner || launch.runner.empty()
                     ? SpawnPassesLinkWordsOn(runnerText + L" " + QuoteArgument(FromUtf8(gameArguments[0])),
                                              FromUtf8(candidate.prefix))
                     : GamePassesLinkWordsOn(stored, candidate.prefix));
            recipe.program = ToUtf8(found.file);
            // The runner's own words, split as a command line's tail.
            const std::vector<std::wstring> words = SplitCommandLine(L"x " + found.arguments);
            recipe.arguments = {ToUtf8(found.written)};
            for (std::size_t i = 1; i < words.size(); ++i) recipe.arguments.push_back(ToUtf8(words[i]));
            recipe.arguments.insert(recipe.arguments.end(), gameArguments.begin(), gameArguments.end());
            recipe.environment.insert(recipe.environment.begin(), {"WINEPREFIX", candidate.prefix});
            break;
        }
        case PrefixLaunch::Kind::kBottles: {
            // bottles-cli applies the bottle's own settings. Up to 64.1 it
            // joins the words with blanks and runs them through a shell
            // (bottles/frontend/cli/cli.py, bottles/backend/wine/winecommand.py);
            // 65.0 quotes each; a bottle with gamescope writes them into a
            // script unquoted. Which one is installed cannot be told.
            RequireRunner(candidate, launch.runner);
            recipe.program = RequireOnPath(launch.flatpak ? "flatpak" : "bottles-cli", candidate);
            recipe.passesLinkWordsOn = false;
            recipe.arguments = launch.flatpak ? std::vector<std::string>{"flatpak", "run", "--command=bottles-cli",
                                                                         "com.usebottles.bottles"}
                                              : std::vector<std::string>{"bottles-cli"};
            recipe.arguments.insert(recipe.arguments.end(), {"run", "-b", launch.bottle, "-e", gameArguments[0], "--"});
            recipe.arguments.insert(recipe.arguments.end(), gameArguments.begin() + 1, gameArguments.end());
            recipe.environment.emplace_back("WINEPREFIX", "");
            break;
        }
        case PrefixLaunch::Kind::kProton: {
            // Never one that umu-run would fetch in its place.
            if (launch.runner.empty() || !FindProgramFile(launch.runner + "/proton")) {
                RaiseUnusable("Wine prefix " + candidate.prefix + ": its Proton " +
                              (launch.runner.empty() ? std::string("(not recorded)") : launch.runner) + " is gone (" +
                              launch.manager + ")");
            }
            // umu-run and Proton's own script hand an argument list to Wine.
            recipe.passesLinkWordsOn = GamePassesLinkWordsOn(stored, candidate.prefix);
            if (const std::optional<std::string> umu = FindProgramFile("umu-run")) {
                recipe.program = *umu;
                recipe.arguments = {"umu-run"};
                recipe.environment.insert(
                    recipe.environment.end(),
                    {{"WINEPREFIX", launch.compatData}, {"PROTONPATH", launch.runner}, {"GAMEID", launch.gameId}});
            } else {
                recipe.program = launch.runner + "/proton";
                recipe.arguments = {recipe.program, "run"};
                recipe.environment.insert(recipe.environment.end(),
                                          {{"STEAM_COMPAT_DATA_PATH", launch.compatData},
                                           {"STEAM_COMPAT_CLIENT_INSTALL_PATH", launch.steamRoot},
                                           {"WINEPREFIX", ""}});
            }
            recipe.arguments.insert(recipe.arguments.end(), gameArguments.begin(), gameArguments.end());
            break;
        }
    }
    return recipe;
}

}  // namespace platform
