// POSIX only: see PrefixManagers.h. What each manager writes, and where, is
// told in the README ("Games a prefix manager installed"); here only what we
// read of it, and how each starts a game.
#include "platform/posix/PrefixManagers.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "platform/RuntimeError.h"
#include "platform/StoredCommand.h"
#include "platform/Text.h"
#include "platform/Utf8.h"
#include "platform/WindowsCommandLine.h"
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/ManagerFiles.h"
#include "platform/posix/PosixMessages.h"
#include "platform/posix/ProgramFacts.h"
#include "platform/posix/SettingsFile.h"
#include "platform/posix/Spawn.h"

namespace platform {

namespace {

// A manager's files are small; anything larger is not one of them.
constexpr std::size_t kMaxManagerFileBytes = 4 << 20;

std::string FileText(const std::string& path) {
    std::string bytes;
    return ReadRegularFile(path, bytes, kMaxManagerFileBytes) == FileRead::kRead ? bytes : std::string();
}

// What the readers gave for each file, read once while it stays the same
// file, and why they passed over a file they did.
struct ReadFile {
    std::string identity;
    FlatValues values;
    std::string skipped;
};
std::map<std::string, ReadFile>& ReadFiles() {
    static std::map<std::string, ReadFile> read;
    return read;
}

// A manager's file through its reader; one it passes over is noted for
// --check, and the rest are read as if it were not there.
using Reader = FlatValues (*)(const std::string&, std::string*);
const FlatValues& ReadManagerFile(Reader reader, const std::string& path) {
    const std::string identity = FileIdentity(path);
    ReadFile& file = ReadFiles()[path];
    if (!identity.empty() && file.identity == identity) return file.values;
    file = ReadFile{identity, {}, {}};
    std::string bytes;
    const FileRead read = ReadRegularFile(path, bytes, kMaxManagerFileBytes);
    if (read == FileRead::kTooLarge) file.skipped = "larger than 4 MiB, not read";
    if (read == FileRead::kRead) file.values = reader(bytes, &file.skipped);
    return file.values;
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

// Steam's roots: native, its Flatpak (today's and the older layout) and
// its Snap; one folder reached twice counts once.
std::vector<std::string> SteamRoots() {
    if (HomeFolder().empty()) return {};
    std::vector<std::string> roots;
    SeenFolders seen;
    for (const std::string& root :
         {XdgFolder("XDG_DATA_HOME", ".local/share") + "/Steam", HomeFolder() + "/.steam/steam",
          FlatpakFolder("com.valvesoftware.Steam", ".local/share/Steam"),
          FlatpakFolder("com.valvesoftware.Steam", "data/Steam"),
          HomeFolder() + "/snap/steam/common/.local/share/Steam"}) {
        if (seen.FirstTime(root)) roots.push_back(root);
    }
    return roots;
}

// A Steam library and the root whose lists name it.
struct SteamLibrary {
    std::string root;
    std::string folder;
};

// Every library of every root: the root itself, then those its
// libraryfolders.vdf names (steamapps/, and config/ in newer Steam).
std::vector<SteamLibrary> SteamLibraries() {
    std::vector<SteamLibrary> libraries;
    SeenFolders seen;
    for (const std::string& root : SteamRoots()) {
        if (seen.FirstTime(root)) libraries.push_back({root, root});
        for (const char* list : {"/steamapps/libraryfolders.vdf", "/config/libraryfolders.vdf"}) {
            for (const std::string& path : LibraryPaths(ReadManagerFile(ReadVdfValues, root + list))) {
                const std::string library = ExpandHome(path);
                if (seen.FirstTime(library)) libraries.push_back({root, library});
            }
        }
    }
    return libraries;
}

// Where Steam is, for Proton's STEAM_COMPAT_CLIENT_INSTALL_PATH; empty when
// it is not installed.
std::string FirstSteamRoot() {
    const std::vector<std::string> roots = SteamRoots();
    return roots.empty() ? std::string() : roots.front();
}

// A folder is a Proton when it holds Proton's own script.
bool IsProtonFolder(const std::string& folder) {
    return IsRegularFile(folder + "/proton");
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

// Lutris as installed natively or from Flathub (net.lutris.Lutris, which
// keeps the same folders under ~/.var/app; lutris/settings.py).
void Lutris(std::vector<PrefixCandidate>& found, const std::string& config, const std::string& data, bool flatpak) {
    // Lutris keeps its configuration in the first when it exists.
    const std::string base = IsFolder(config) ? config : data;
    const FlatValues& runner = ReadManagerFile(ReadYamlValues, base + "/runners/wine.yml");
    std::vector<std::string> protonPlaces;  // looked up once, when a game needs them
    std::optional<std::string> umu;         // likewise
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
        PrefixCandidate candidate{prefix, {}};
        PrefixLaunch& launch = candidate.launch;
        launch.manager = std::string(flatpak ? "Lutris (Flatpak), " : "Lutris, ") + file;
        launch.arch = Get(game, "game/arch");
        launch.archFromPrefix = true;
        launch.flatpak = flatpak;
        // The named versions of lutris/util/wine/wine.py WINE_PATHS.
        static const std::pair<const char*, const char*> kNamed[] = {
            {"winehq-devel", "/opt/wine-devel/bin/wine"},
            {"winehq-staging", "/opt/wine-staging/bin/wine"},
            {"wine-development", "/usr/lib/wine-development/wine"},
        };
        const auto named =
            std::find_if(std::begin(kNamed), std::end(kNamed), [&](const auto& pair) { return version == pair.first; });
        if (protonPlaces.empty() && version != "ge-proton") protonPlaces = LutrisProtonPlaces(data);
        const std::string proton = version == "ge-proton" ? std::string() : LutrisProton(protonPlaces, version);
        if (version == "ge-proton" || !proton.empty()) {
            launch.kind = PrefixLaunch::Kind::kProton;
            launch.runner = proton;
            // umu-run fetches GE-Proton by this name (lutris/util/wine/proton.py).
            if (proton.empty()) launch.protonName = "GE-Proton";
            launch.compatData = prefix;
            launch.steamRoot = FirstSteamRoot();
            launch.gameId = "umu-default";
            if (!umu) umu = LutrisUmu(config, data, flatpak);
            launch.umu = *umu;
        } else if (flatpak && (version == "system" || version.rfind("System ", 0) == 0 || named != std::end(kNamed))) {
            // Flathub's Lutris runs the Wine of its sandbox; another Wine
            // would update the prefix.
            launch.unusable = messages::WineInSandboxText(prefix, launch.manager, version);
        } else if (version == "system" || version.rfind("System ", 0) == 0) {
            // The Wine on PATH.
        } else if (named != std::end(kNamed)) {
            launch.runner = named->second;
        } else if (version == "custom") {
            launch.runner = ExpandHome(setting("custom_wine_path"));
        } else {
            launch.runner = data + "/runners/wine/" + version + "/bin/wine";
        }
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

// Where an installation of Bottles keeps its bottles: data.yml's
// custom_bottles_path when it is a folder and not one of the desktop
// portal's, which Bottles passes over too (bottles/backend/globals.py).
std::string BottlesFolder(const std::string& root) {
    const std::string custom =
        ExpandHome(Get(ReadManagerFile(ReadYamlValues, root + "/data.yml"), "custom_bottles_path"));
    const bool portal = custom.find("/run/user/") != std::string::npos && custom.find("/doc/") != std::string::npos;
    return !custom.empty() && !portal && IsFolder(custom) ? custom : root + "/bottles";
}

// A manager's folder as installed natively and from Flatpak.
struct Installation {
    std::string folder;
    bool flatpak;
};

std::vector<Installation> NativeAndFlatpak(const std::string& native, const std::string& app,
                                           const std::string& inApp) {
    return {{native, false}, {FlatpakFolder(app, inApp), true}};
}

void Bottles(std::vector<PrefixCandidate>& found) {
    for (const auto& [root, flatpak] : NativeAndFlatpak(XdgFolder("XDG_DATA_HOME", ".local/share") + "/bottles",
                                                        "com.usebottles.bottles", "data/bottles")) {
        if (root.empty()) continue;
        const std::string bottles = BottlesFolder(root);
        for (const std::string& name : FolderEntries(bottles)) {
            std::string folder = bottles + "/" + name;
            // A bottle kept elsewhere leaves a placeholder that says where.
            const std::string placeholder = Get(ReadManagerFile(ReadYamlValues, folder + "/placeholder.yml"), "Path");
            if (!placeholder.empty()) folder = ExpandHome(placeholder);
            const FlatValues& bottle = ReadManagerFile(ReadYamlValues, folder + "/bottle.yml");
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
            if (!runner.empty() && runner.rfind("sys-", 0) != 0) {
                // A Proton runner keeps its Wine one folder down
                // (bottles/backend/wine/winecommand.py, utils/steam.py).
                const std::string runnerFolder = root + "/runners/" + runner;
                const bool isProton = IsRegularFile(runnerFolder + "/toolmanifest.vdf") || IsProtonFolder(runnerFolder);
                launch.runner = runnerFolder + (isProton ? "/files/bin/wine" : "/bin/wine");
            }
            found.push_back(std::move(candidate));
        }
    }
}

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
    PrefixLaunch& launch = candidate.launch;
    launch.manager = std::string(flatpak ? "Heroic (Flatpak), " : "Heroic, ") + file;
    if (setting("wineVersion/type") == "proton") {
        // Proton keeps the registry one folder down.
        candidate.prefix = winePrefix + "/pfx";
        launch.kind = PrefixLaunch::Kind::kProton;
        launch.runner = Parent(bin);
        launch.compatData = winePrefix;
        launch.steamRoot = steamRoot;
        // Heroic's own, for a game umu's database does not know
        // (src/backend/launcher.ts setupWrapperEnvVars).
        launch.gameId = "umu-0";
    } else {
        launch.runner = bin;
    }
    if (IsTrue(setting("enableEsync"))) launch.environment.emplace_back("WINEESYNC", "1");
    if (IsTrue(setting("enableFsync"))) launch.environment.emplace_back("WINEFSYNC", "1");
    launch.environment.emplace_back("WINEDLLOVERRIDES", DllOverrides({}));
    // Its own variables: [{"key": …, "value": …}, …], under the key as
    // Heroic spells it (src/common/types.ts), or as it may be corrected.
    for (const char* list : {"enviromentOptions", "environmentOptions"}) {
        for (int i = 0;; ++i) {
            const std::string item = std::string(list) + "/" + std::to_string(i);
            const std::string name = setting(item + "/key");
            if (name.empty()) break;
            launch.environment.emplace_back(name, setting(item + "/value"));
        }
    }
    return candidate;
}

void Heroic(std::vector<PrefixCandidate>& found) {
    const std::string steamRoot = FirstSteamRoot();
    for (const auto& [folder, flatpak] : NativeAndFlatpak(XdgFolder("XDG_CONFIG_HOME", ".config") + "/heroic",
                                                          "com.heroicgameslauncher.hgl", "config/heroic")) {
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
            if (!winePrefix.empty()) found.push_back(HeroicPrefix(winePrefix, file, flatpak, steamRoot, setting));
        }
        // Games that kept the default: a prefix a title under the default
        // folder, started with the default Wine. Heroic made them in
        // Prefixes/default/<title>, and since 2026-04 in Prefixes/<Title>
        // and Prefixes/shared.
        if (!IsFolder(folder)) continue;
        std::vector<std::string> bases;
        const std::string chosen = ExpandHome(byDefault("winePrefix"));
        if (!chosen.empty()) bases.push_back(chosen);
        if (!HomeFolder().empty() && !flatpak) {
            bases.push_back(HomeFolder() + "/Games/Heroic/Prefixes/default");
            bases.push_back(HomeFolder() + "/Games/Heroic/Prefixes");
        }
        SeenFolders seen;
        for (const std::string& base : bases) {
            if (!seen.FirstTime(base)) continue;
            for (const std::string& title : FolderEntries(base)) {
                if (!IsFolder(base + "/" + title)) continue;
                found.push_back(HeroicPrefix(base + "/" + title, configFile, flatpak, steamRoot, byDefault));
            }
        }
    }
}

// Steam's internal name for one of Valve's Protons as the folder it is
// installed in: "proton_experimental" is "Proton - Experimental",
// "proton_9" is "Proton 9.0", "proton_513" is "Proton 5.13".
std::string ValveProtonFolder(const std::string& name) {
    if (name == "proton_experimental") return "Proton - Experimental";
    if (name == "proton_hotfix") return "Proton Hotfix";
    if (name.rfind("proton_", 0) != 0) return {};
    const std::string digits = name.substr(7);
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return {};
    }
    if (std::stoi(digits) <= 20) return "Proton " + digits + ".0";
    return "Proton " + digits.substr(0, 1) + "." + digits.substr(1);
}

// The Proton Steam will start this game with: config/config.vdf's
// CompatToolMapping for the game, else for every game ("0"); a tool of
// compatibilitytools.d by the name its compatibilitytool.vdf gives, else one
// of Valve's in a library. Empty when the mapping names nothing that is
// there.
std::string MappedProton(const std::string& root, const std::vector<SteamLibrary>& libraries, const FlatValues& config,
                         const std::string& appId) {
    const std::string mapping = "installconfigstore/software/valve/steam/compattoolmapping/";
    std::string name = Get(config, mapping + appId + "/name");
    if (name.empty()) name = Get(config, mapping + "0/name");
    if (name.empty()) return {};
    const std::string lower = AsciiLower(name);
    for (const std::string& place :
         {root + "/compatibilitytools.d", std::string("/usr/share/steam/compatibilitytools.d")}) {
        for (const std::string& tool : FolderEntries(place)) {
            const FlatValues& manifest = ReadManagerFile(ReadVdfValues, place + "/" + tool + "/compatibilitytool.vdf");
            const auto installPath = manifest.find("compatibilitytools/compat_tools/" + lower + "/install_path");
            if (installPath == manifest.end()) continue;
            const std::string& relative = installPath->second;
            const std::string folder = relative.empty() || relative == "." ? place + "/" + tool
                                       : relative[0] == '/'                ? relative
                                                                           : place + "/" + tool + "/" + relative;
            if (IsProtonFolder(folder)) return folder;
        }
    }
    const std::string valve = ValveProtonFolder(lower);
    if (valve.empty()) return {};
    for (const SteamLibrary& library : libraries) {
        const std::string folder = library.folder + "/steamapps/common/" + valve;
        if (IsProtonFolder(folder)) return folder;
    }
    return {};
}

// The Proton that last ran the prefix: line 2 of config_info is
// <proton>/files/share/fonts/.
std::string ProtonThatLastRan(const std::string& data) {
    const std::string info = FileText(data + "/config_info");
    const std::size_t second = info.find('\n');
    std::string fonts = second == std::string::npos ? std::string() : info.substr(second + 1);
    fonts = fonts.substr(0, fonts.find('\n'));
    for (const char* tail : {"/files/share/fonts/", "/dist/share/fonts/", "/files/share/fonts"}) {
        if (EndsWith(fonts, tail)) return fonts.substr(0, fonts.size() - std::string(tail).size());
    }
    return {};
}

void Steam(std::vector<PrefixCandidate>& found) {
    const std::vector<SteamLibrary> libraries = SteamLibraries();
    std::map<std::string, FlatValues> configs;  // by root
    for (const SteamLibrary& library : libraries) {
        const std::string compat = library.folder + "/steamapps/compatdata";
        for (const std::string& appId : FolderEntries(compat)) {
            const std::string data = compat + "/" + appId;
            if (!IsFolder(data + "/pfx")) continue;
            if (configs.find(library.root) == configs.end()) {
                configs[library.root] = ReadManagerFile(ReadVdfValues, library.root + "/config/config.vdf");
            }
            PrefixCandidate candidate{data + "/pfx", {}};
            PrefixLaunch& launch = candidate.launch;
            launch.kind = PrefixLaunch::Kind::kProton;
            launch.manager = "Steam, " + data;
            launch.runner = MappedProton(library.root, libraries, configs[library.root], appId);
            if (launch.runner.empty()) launch.runner = ProtonThatLastRan(data);
            launch.compatData = data;
            launch.steamRoot = library.root;
            // umu's id for a Steam game (umu's README: "umu-" and the app id).
            launch.gameId = "umu-" + appId;
            found.push_back(std::move(candidate));
        }
    }
}

// Words as a POSIX shell splits them (Faugus splits its line with Python's
// shlex): blanks apart, '…' as it stands, "…" and bare text with \ escapes.
std::vector<std::string> ShellWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = std::min(text.find('\'', at + 1), text.size());
            word.append(text, at + 1, end - at - 1);
            at = end;
        } else if (c == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                if (text[at] == '\\' && at + 1 < text.size() &&
                    std::string("\\\"$`").find(text[at + 1]) != std::string::npos) {
                    ++at;
                }
                word += text[at];
            }
        } else if (c == '\\' && at + 1 < text.size()) {
            word += text[++at];
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

bool IsVariableAssignment(const std::string& word) {
    const std::size_t equals = word.find('=');
    if (equals == 0 || equals == std::string::npos) return false;
    return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(equals),
                       [](char c) {
                           return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                  (c >= '0' && c <= '9');
                       }) &&
           !(word[0] >= '0' && word[0] <= '9');
}

// Faugus Launcher: its games in one list ($XDG_DATA_HOME/faugus-launcher/
// games.json, faugus/path_manager.py), each started through its own umu-run
// with the game's prefix, Proton and variables (faugus/runner.py
// build_launch_command and FaugusRun.start_process).
void Faugus(std::vector<PrefixCandidate>& found) {
    const std::string share = XdgFolder("XDG_DATA_HOME", ".local/share") + "/faugus-launcher";
    const std::string file = share + "/games.json";
    const FlatValues& games = ReadManagerFile(ReadJsonValues, file);
    for (std::size_t i = 0; i < games.size(); ++i) {
        const std::string game = std::to_string(i) + "/";
        if (games.lower_bound(game) == games.end() || games.lower_bound(game)->first.rfind(game, 0) != 0) break;
        const auto value = [&](const char* key) { return Get(games, game + key); };
        const std::string runner = value("runner");
        // A Linux game, or one Steam starts: no prefix of Faugus' own.
        if (runner == "Linux-Native" || runner == "Steam") continue;
        const std::string prefix = ExpandHome(value("prefix"));
        if (prefix.empty()) continue;
        PrefixCandidate candidate{prefix, {}};
        PrefixLaunch& launch = candidate.launch;
        launch.kind = PrefixLaunch::Kind::kUmu;
        launch.manager = "Faugus Launcher, " + file;
        launch.umu = share + "/umu-run";
        EnvironmentPairs& environment = launch.environment;
        environment = {{"PROTON_EAC_RUNTIME", share + "/components/eac"},
                       {"PROTON_BATTLEYE_RUNTIME", share + "/components/be"},
                       {"UMU_USE_STEAM", "1"},
                       {"UMU_CONTAINER_NSENTER", "1"}};
        if (IsTrue(value("sdl_enabled"))) environment.emplace_back("PROTON_PREFER_SDL", "1");
        if (!value("protonfix").empty()) {
            environment.emplace_back("GAMEID", value("protonfix"));
        } else {
            environment.emplace_back("PROTONFIXES_DISABLE", "1");
        }
        if (runner == "Proton-CachyOS (System)") {
            // The first data folder that has it, else the first's (PathManager.system_data).
            const std::vector<std::string> data = XdgFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
            std::string cachyos =
                data.empty() ? std::string() : data.front() + "/steam/compatibilitytools.d/proton-cachyos-slr/";
            for (const std::string& folder : data) {
                if (IsFolder(folder + "/steam/compatibilitytools.d/proton-cachyos-slr")) {
                    cachyos = folder + "/steam/compatibilitytools.d/proton-cachyos-slr/";
                    break;
                }
            }
            environment.emplace_back("PROTONPATH", cachyos);
        } else if (!runner.empty()) {
            environment.emplace_back("PROTONPATH", runner);
        }
        // Its launch arguments stand before umu-run on its line: variables,
        // then programs that umu-run is started through.
        bool programs = false;
        for (std::string& word : ShellWords(ExpandHome(value("launch_arguments")))) {
            if (!programs && IsVariableAssignment(word)) {
                const std::size_t equals = word.find('=');
                environment.emplace_back(word.substr(0, equals), word.substr(equals + 1));
            } else {
                programs = true;
                launch.wrappers.push_back(std::move(word));
            }
        }
        for (const char* wrapper : {"gamemode", "mangohud"}) {
            const char* program = std::string(wrapper) == "gamemode" ? "gamemoderun" : "mangohud";
            if (!value(wrapper).empty() && !IsFalse(value(wrapper)) && FindProgramFile(program)) {
                launch.wrappers.emplace_back(program);
            }
        }
        found.push_back(std::move(candidate));
    }
}

void PlayOnLinux(std::vector<PrefixCandidate>& found) {
    if (HomeFolder().empty()) return;
    const std::string base = HomeFolder() + "/.PlayOnLinux";
    for (const std::string& name : FolderEntries(base + "/wineprefix")) {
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

// The manager's runner is never replaced by another Wine: that would update
// the prefix and lose the manager's settings.
void RequireRunner(const PrefixCandidate& candidate, const std::string& runner) {
    if (runner.empty() || FindProgramFile(runner)) return;
    throw messages::RunnerGone(candidate.prefix, "runner", runner, candidate.launch.manager,
                               messages::kRunnerGoneRemedy);
}

// A program found on PATH that a launch needs, or a message naming it and
// the prefix.
std::string RequireOnPath(const std::string& name, const PrefixCandidate& candidate) {
    const std::optional<std::string> file = FindProgramFile(name);
    if (!file) {
        throw messages::CommandNeededFor(name, candidate.prefix, candidate.launch.manager);
    }
    return *file;
}

}  // namespace

std::vector<PrefixCandidate> ManagedPrefixes() {
    std::vector<PrefixCandidate> found;
    for (const auto& [data, flatpak] :
         NativeAndFlatpak(XdgFolder("XDG_DATA_HOME", ".local/share") + "/lutris", "net.lutris.Lutris", "data/lutris")) {
        if (data.empty()) continue;
        Lutris(found,
               flatpak ? FlatpakFolder("net.lutris.Lutris", "config/lutris")
                       : XdgFolder("XDG_CONFIG_HOME", ".config") + "/lutris",
               data, flatpak);
    }
    Bottles(found);
    Heroic(found);
    Steam(found);
    Faugus(found);
    PlayOnLinux(found);
    return found;
}

std::vector<std::pair<std::string, std::string>> SkippedManagerFiles() {
    std::vector<std::pair<std::string, std::string>> skipped;
    for (const auto& [path, file] : ReadFiles()) {
        if (!file.skipped.empty() && FileIdentity(path) == file.identity) skipped.emplace_back(path, file.skipped);
    }
    return skipped;
}

std::vector<std::string> WineBuildFolders() {
    std::vector<std::string> folders;
    const auto add = [&](const std::vector<Installation>& installations, const char* below) {
        for (const Installation& installation : installations) {
            if (!installation.folder.empty()) folders.push_back(installation.folder + below);
        }
    };
    folders.emplace_back("/usr/share/steam/compatibilitytools.d");
    // Without a home folder none of the managers' own is there.
    if (HomeFolder().empty()) return folders;
    add(NativeAndFlatpak(XdgFolder("XDG_DATA_HOME", ".local/share") + "/lutris", "net.lutris.Lutris", "data/lutris"),
        "/runners");
    add(NativeAndFlatpak(XdgFolder("XDG_DATA_HOME", ".local/share") + "/bottles", "com.usebottles.bottles",
                         "data/bottles"),
        "/runners");
    add(NativeAndFlatpak(XdgFolder("XDG_CONFIG_HOME", ".config") + "/heroic", "com.heroicgameslauncher.hgl",
                         "config/heroic"),
        "/tools");
    // PlayOnLinux's own Wine builds.
    folders.push_back(HomeFolder() + "/.PlayOnLinux/wine");
    // Faugus Launcher's umu and the runtime it fetches beside it.
    folders.push_back(XdgFolder("XDG_DATA_HOME", ".local/share") + "/faugus-launcher");
    for (const std::string& root : SteamRoots()) folders.push_back(root + "/compatibilitytools.d");
    for (const SteamLibrary& library : SteamLibraries()) folders.push_back(library.folder + "/steamapps/common");
    return folders;
}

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

LaunchRecipe RecipeFor(const PrefixCandidate& candidate, const std::string& prefixArch, const std::wstring& runner,
                       const std::vector<std::string>& gameArguments, const std::wstring& stored) {
    const bool explicitRunner = !runner.empty();
    const PrefixLaunch launch = explicitRunner ? PrefixLaunch{} : candidate.launch;
    if (!launch.arch.empty() && !prefixArch.empty() && launch.arch != prefixArch) {
        throw messages::ArchMismatch(candidate.prefix, prefixArch, launch.manager, launch.arch);
    }
    if (!launch.unusable.empty()) throw messages::WineInSandbox(launch.unusable);
    LaunchRecipe recipe;
    recipe.environment = launch.environment;
    std::wstring why;
    if (launch.archFromPrefix) {
        // The game's arch, else the prefix's own (lutris/runners/wine.py
        // wine_arch); a Proton prefix not known otherwise is 64-bit
        // (lutris/util/wine/proton.py update_proton_env).
        const std::string arch = !launch.arch.empty()                         ? launch.arch
                                 : !prefixArch.empty()                        ? prefixArch
                                 : launch.kind == PrefixLaunch::Kind::kProton ? std::string("win64")
                                                                              : std::string();
        if (!arch.empty()) recipe.environment.insert(recipe.environment.begin(), {"WINEARCH", arch});
    }
    // The umu the manager runs: its own when it found one, else umu-run on
    // PATH; argv[0] as each is named.
    const auto umu = [&]() -> std::optional<std::pair<std::string, std::string>> {
        if (!launch.umu.empty()) return std::make_pair(launch.umu, launch.umu);
        if (const std::optional<std::string> onPath = FindProgramFile("umu-run")) {
            return std::make_pair(*onPath, std::string("umu-run"));
        }
        return std::nullopt;
    }();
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
            // it, and the game's own stored words are asked of too. One that
            // may not be run gets nothing: its start says why.
            // The manager's Wine counts only as the system's own or a Wine
            // build's: a script of that name elsewhere may do anything.
            const auto knownWine = [&] {
                if (HostProgramFacts(found.file).system) return true;
                why = messages::NotOwnWine(found.file);
                return false;
            };
            recipe.passesLinkWordsOn =
                !IsRunnable(ToUtf8(found.file)) ||
                (((!explicitRunner && !launch.runner.empty())
                      ? knownWine()
                      : SpawnPassesLinkWordsOn(runnerText + L" " + QuoteArgument(FromUtf8(gameArguments[0])),
                                               FromUtf8(candidate.prefix), &why)) &&
                 GamePassesLinkWordsOn(stored, candidate.prefix, &why));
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
            why = messages::kBottlesCliShell;
            recipe.arguments = launch.flatpak ? std::vector<std::string>{"flatpak", "run", "--command=bottles-cli",
                                                                         "com.usebottles.bottles"}
                                              : std::vector<std::string>{"bottles-cli"};
            recipe.arguments.insert(recipe.arguments.end(), {"run", "-b", launch.bottle, "-e", gameArguments[0], "--"});
            recipe.arguments.insert(recipe.arguments.end(), gameArguments.begin() + 1, gameArguments.end());
            recipe.environment.emplace_back("WINEPREFIX", "");
            break;
        }
        case PrefixLaunch::Kind::kProton: {
            // A Proton the manager has umu-run fetch by name: umu-run only.
            if (!launch.protonName.empty()) {
                recipe.passesLinkWordsOn = GamePassesLinkWordsOn(stored, candidate.prefix, &why);
                // Flathub's Lutris runs the umu inside its sandbox, which is
                // not to be reached from here.
                if (!umu && launch.flatpak) {
                    throw messages::CommandNeededFor("umu-run", candidate.prefix, launch.manager,
                                                     messages::kInstallUmuRemedy);
                }
                if (!umu) RequireOnPath("umu-run", candidate);
                recipe.program = umu->first;
                recipe.arguments = {umu->second};
                recipe.environment.insert(
                    recipe.environment.end(),
                    {{"WINEPREFIX", launch.compatData}, {"PROTONPATH", launch.protonName}, {"GAMEID", launch.gameId}});
                recipe.arguments.insert(recipe.arguments.end(), gameArguments.begin(), gameArguments.end());
                break;
            }
            // Never one that umu-run would fetch in its place.
            if (launch.runner.empty() || !FindProgramFile(launch.runner + "/proton")) {
                throw messages::RunnerGone(candidate.prefix, "Proton",
                                           launch.runner.empty() ? std::string("(not recorded)") : launch.runner,
                                           launch.manager, messages::kRunnerGoneRemedy);
            }
            // umu-run and Proton's own script hand an argument list to Wine.
            if (!umu && !KnownProton(launch.runner)) {
                why = messages::HoldsNoWineBuild(FromUtf8(launch.runner));
            }
            recipe.passesLinkWordsOn = why.empty() && GamePassesLinkWordsOn(stored, candidate.prefix, &why);
            if (umu) {
                recipe.program = umu->first;
                recipe.arguments = {umu->second};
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
        case PrefixLaunch::Kind::kUmu: {
            if (!IsRunnable(launch.umu)) {
                throw messages::RunnerGone(candidate.prefix, "umu-run", launch.umu, launch.manager,
                                           messages::kFetchUmuRemedy);
            }
            // Programs of the manager's line before umu-run are not known to
            // hand words on unchanged.
            if (!launch.wrappers.empty()) why = messages::kUmuBehindWrappers;
            recipe.passesLinkWordsOn = launch.wrappers.empty() && GamePassesLinkWordsOn(stored, candidate.prefix, &why);
            recipe.arguments = launch.wrappers;
            recipe.arguments.push_back(launch.umu);
            recipe.program = launch.wrappers.empty() ? launch.umu : RequireOnPath(launch.wrappers.front(), candidate);
            recipe.environment.insert(recipe.environment.begin(), {"WINEPREFIX", candidate.prefix});
            recipe.arguments.insert(recipe.arguments.end(), gameArguments.begin(), gameArguments.end());
            break;
        }
    }
    if (!recipe.passesLinkWordsOn) recipe.whyOnlySimpleTexts = ToUtf8(why);
    return recipe;
}

}  // namespace platform
