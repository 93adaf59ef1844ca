// POSIX only: PlayOnLinux: its prefixes under ~/.PlayOnLinux/wineprefix,
// each with a playonlinux.cfg naming the Wine version and arch it runs with
// from its own builds; started with that Wine binary.
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/managers/ManagerKit.h"

namespace platform {

namespace {

void FindPlayOnLinuxPrefixes(std::vector<PrefixCandidate>& found) {
    if (HomeFolder().empty()) return;
    const std::string base = HomeFolder() + "/.PlayOnLinux";
    for (const std::string& name : FolderEntries(base + "/wineprefix")) {
        const std::string prefix = base + "/wineprefix/" + name;
        // Declared inside the loop so that one prefix's settings never carry over to the next.
        std::string version, arch;
        const std::string config = FileText(prefix + "/playonlinux.cfg");
        for (std::size_t start = 0; start < config.size();) {
            std::size_t end = config.find('\n', start);
            // A last line without a newline still counts; start then passes the size and ends the
            // loop. If a key is repeated, its last line wins.
            if (end == std::string::npos) end = config.size();
            const std::string line = config.substr(start, end - start);
            start = end + 1;
            if (line.rfind("VERSION=", 0) == 0) version = line.substr(8);
            if (line.rfind("ARCH=", 0) == 0) arch = line.substr(5);
        }
        auto launch = std::make_shared<WineLaunch>();
        launch->manager = &kPlayOnLinux;
        launch->recorded = "PlayOnLinux, " + prefix + "/playonlinux.cfg";
        // Must come before the path is built, since arch is part of it: VERSION=8.0 without ARCH
        // gives wine/linux-x86/8.0/bin/wine and win32.
        if (arch.empty()) arch = "x86";
        launch->arch = arch == "amd64" ? "win64" : "win32";
        // Without a version, wine stays empty, which stands for `wine` on PATH. Whether the build
        // exists is not checked here.
        if (!version.empty()) launch->wine = base + "/wine/linux-" + arch + "/" + version + "/bin/wine";
        launch->environment.emplace_back("WINEDLLOVERRIDES", DllOverrides({}));
        // A folder without a readable playonlinux.cfg is still listed, with the defaults above.
        found.push_back({prefix, std::move(launch)});
    }
}

// Its own Wine builds.
void AddPlayOnLinuxWineBuilds(std::vector<std::string>& folders) {
    if (!HomeFolder().empty()) folders.push_back(HomeFolder() + "/.PlayOnLinux/wine");
}

}  // namespace

// constinit makes the compiler reject any initialisation at run time, so other files' static
// initialisers can use this object whatever their order.
constinit const Manager kPlayOnLinux{"PlayOnLinux", "PlayOnLinux", FindPlayOnLinuxPrefixes, AddPlayOnLinuxWineBuilds};

}  // namespace platform
