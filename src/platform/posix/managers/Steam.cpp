// POSIX only: Steam, native, from Flatpak and from Snap: every library's
// steamapps/compatdata/<appid>/pfx is a prefix, started with the Proton
// Steam would use for it.
#include <algorithm>
#include <map>

#include "platform/Text.h"
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/managers/ManagerKit.h"

namespace platform {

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

std::string FirstSteamRoot() {
    const std::vector<std::string> roots = SteamRoots();
    return roots.empty() ? std::string() : roots.front();
}

namespace {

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

// A tool of compatibilitytools.d by the name (lower case) its
// compatibilitytool.vdf gives; empty when none is there.
std::string CompatibilityTool(const std::string& root, const std::string& lower) {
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
    return {};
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
    if (std::string tool = CompatibilityTool(root, lower); !tool.empty()) return tool;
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

void FindSteamPrefixes(std::vector<PrefixCandidate>& found) {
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
            auto launch = std::make_shared<ProtonLaunch>();
            launch->manager = &kSteam;
            launch->recorded = "Steam, " + data;
            std::string proton = MappedProton(library.root, libraries, configs[library.root], appId);
            if (proton.empty()) proton = ProtonThatLastRan(data);
            // umu's id for a Steam game (umu's README: "umu-" and the app id).
            launch->run = ProtonRun{proton, data, library.root, "umu-" + appId, {}};
            found.push_back({data + "/pfx", std::move(launch)});
        }
    }
}

// Its compatibility tools, the system's and every root's, and every
// library's steamapps/common, where Valve's Protons are.
void AddSteamWineBuilds(std::vector<std::string>& folders) {
    folders.emplace_back("/usr/share/steam/compatibilitytools.d");
    for (const std::string& root : SteamRoots()) folders.push_back(root + "/compatibilitytools.d");
    for (const SteamLibrary& library : SteamLibraries()) folders.push_back(library.folder + "/steamapps/common");
}

}  // namespace

constinit const Manager kSteam{"Steam", "Steam (Proton)", FindSteamPrefixes, AddSteamWineBuilds};

}  // namespace platform
