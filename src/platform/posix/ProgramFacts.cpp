// POSIX only: see ProgramFacts.h.
#include "platform/posix/ProgramFacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/Utf8.h"
#include "platform/WindowsCommandLine.h"
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/PrefixManagers.h"
#include "platform/posix/Spawn.h"
#include "platform/posix/WinePrefix.h"

namespace platform {

namespace {

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string result = real;
    std::free(real);
    return result;
}

// The identities of every folder above a file's real path, nearest first.
std::vector<std::string> FoldersAbove(const std::string& realFile) {
    std::vector<std::string> identities;
    std::string path = realFile;
    for (std::size_t slash; !path.empty() && (slash = path.find_last_of('/')) != std::string::npos;) {
        path.resize(slash);
        identities.push_back(FolderIdentity(path.empty() ? "/" : path));
    }
    return identities;
}

bool Holds(const std::vector<std::string>& above, const std::string& folder) {
    const std::string identity = FolderIdentity(folder);
    return !identity.empty() && std::find(above.begin(), above.end(), identity) != above.end();
}

// What the file's first bytes say of it; nothing of it when it cannot be read.
ProgramFacts HeadFactsOf(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {};
    unsigned char head[kProgramHeadBytes];
    std::size_t got = 0;
    for (ssize_t n = 0; got < sizeof head && (n = read(fd, head + got, sizeof head - got)) != 0;) {
        if (n < 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    return FactsOfHead(head, got);
}

// The system's own folders, and the ones where package managers keep the
// programs they install (Nix, Guix, Homebrew, Snap, Flatpak, Cargo): the
// shells and interpreters live there as well.
bool InSystemFolder(const std::vector<std::string>& above) {
    static const char* const kFolders[] = {
        "/bin",
        "/sbin",
        "/usr/bin",
        "/usr/sbin",
        "/usr/lib",
        "/usr/lib64",
        "/usr/libexec",
        "/lib",
        "/lib64",
        "/usr/local/bin",
        "/usr/local/sbin",
        "/nix/store",
        "/gnu/store",
        "/run/current-system/sw",
        "/home/linuxbrew/.linuxbrew",
        "/snap",
        "/var/lib/flatpak",
    };
    for (const char* folder : kFolders) {
        if (Holds(above, folder)) return true;
    }
    if (HomeFolder().empty()) return false;
    for (const char* folder : {"/.nix-profile", "/.guix-profile", "/.linuxbrew", "/.cargo/bin"}) {
        if (Holds(above, HomeFolder() + folder)) return true;
    }
    return Holds(above, XdgFolder("XDG_DATA_HOME", ".local/share") + "/flatpak");
}

bool IsLibFolderName(const std::string& name) {
    return name.compare(0, 3, "lib") == 0 && name.find_first_not_of("0123456789", 3) == std::string::npos;
}

// The names of a real path's folders and file, in order.
std::vector<std::string> NamesOf(const std::string& realFile) {
    std::vector<std::string> names;
    for (std::size_t at = 1; at < realFile.size();) {
        const std::size_t slash = std::min(realFile.find('/', at), realFile.size());
        names.push_back(realFile.substr(at, slash - at));
        at = slash + 1;
    }
    return names;
}

// Whether a build of Wine's own has its root here: one of WineHQ's in /opt,
// or one a manager keeps with its runners (`above`: the root's identity,
// then its parents').
bool IsKnownWineRoot(const std::vector<std::string>& names, std::size_t rootEnd,
                     const std::vector<std::string>& above) {
    if (rootEnd > 0 && names[rootEnd - 1].compare(0, 4, "wine") == 0 && above.size() > 1 &&
        above[1] == FolderIdentity("/opt"))
        return true;
    for (const std::string& folder : WineBuildFolders()) {
        if (Holds(above, folder)) return true;
    }
    return false;
}

// Whether a file is one of a Wine build's own launchers (bin/wine,
// bin/wine64, bin/wineserver, …) beside the build's lib*/wine folder, or in
// a build of a known place.
bool IsWineBuildProgram(const std::string& realFile) {
    const std::vector<std::string> names = NamesOf(realFile);
    if (names.size() < 2 || names[names.size() - 2] != "bin" || names.back().compare(0, 4, "wine") != 0) return false;
    std::string root;
    for (std::size_t n = 0; n + 2 < names.size(); ++n) root += "/" + names[n];
    for (const char* lib : {"/lib/wine", "/lib64/wine", "/lib32/wine"}) {
        if (IsFolder(root + lib)) return true;
    }
    return !root.empty() && IsKnownWineRoot(names, names.size() - 2, FoldersAbove(root + "/x"));
}

// Whether a file lies in a build of Wine's own, below its lib*/wine folder
// (or lib*/<triplet>/wine): one that holds Wine's own programs beside it
// (bin/wine, bin/wine64, bin/wineserver), one of WineHQ's in /opt, or one a
// manager keeps with its runners; or is one of that build's programs.
bool InWineBuild(const std::string& realFile) {
    if (IsWineBuildProgram(realFile)) return true;
    const std::vector<std::string> names = NamesOf(realFile);
    // The last name is the file's own.
    for (std::size_t i = 1; i + 1 < names.size(); ++i) {
        if (names[i] != "wine") continue;
        std::size_t lib = i - 1;
        if (!IsLibFolderName(names[lib]) && !(lib > 0 && IsLibFolderName(names[lib - 1]))) continue;
        if (!IsLibFolderName(names[lib])) --lib;
        std::string root;
        for (std::size_t n = 0; n < lib; ++n) root += "/" + names[n];
        for (const char* program : {"/bin/wine", "/bin/wine64", "/bin/wineserver"}) {
            if (IsRegularFile(root + program)) return true;
        }
        if (root.empty()) continue;
        // The root's own identity first, then its parent's.
        if (IsKnownWineRoot(names, lib, FoldersAbove(root + "/x"))) return true;
    }
    return false;
}

// What a file's names say: that it has others (hard links), and the file it
// really is when this name is a link. Gives that real path (empty: none).
std::string AddNameFacts(const std::string& path, ProgramFacts& facts) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1) facts.otherNames = true;
    std::string real = RealPath(path);
    if (!real.empty() && real != path) facts.realFile = FromUtf8(real);
    return real;
}

std::string PrefixOrDefault(const std::wstring& prefix) {
    return prefix.empty() ? DefaultWinePrefix() : ToUtf8(prefix);
}

bool IsDrivePath(const std::wstring& name) {
    return name.size() >= 3 && ((name[0] | 0x20) >= L'a' && (name[0] | 0x20) <= L'z') && name[1] == L':' &&
           (name[2] == L'\\' || name[2] == L'/');
}

}  // namespace

std::string DefaultWinePrefix() {
    if (const char* variable = Environment("WINEPREFIX"); variable != nullptr && variable[0] == '/') return variable;
    return HomeFolder().empty() ? std::string() : HomeFolder() + "/.wine";
}

bool LiesBelow(const std::wstring& file, const std::vector<std::string>& folders) {
    const std::string real = RealPath(ToUtf8(file));
    if (real.empty()) return false;
    const std::vector<std::string> above = FoldersAbove(real);
    for (const std::string& folder : folders) {
        if (Holds(above, folder)) return true;
    }
    return false;
}

ProgramFacts HostProgramFacts(const std::wstring& file) {
    const std::string path = ToUtf8(file);
    ProgramFacts facts = HeadFactsOf(path);
    const std::string real = AddNameFacts(path, facts);
    if (facts.system) return facts;
    // A file that cannot be named is on the strict side.
    facts.system = real.empty() || InSystemFolder(FoldersAbove(real)) || InWineBuild(real);
    return facts;
}

std::optional<std::wstring> FindUnderWine(const std::wstring& name, const std::wstring& prefix) {
    if (!name.empty() && name[0] == L'/') {
        return IsRegularFile(ToUtf8(name)) ? std::optional<std::wstring>(name) : std::nullopt;
    }
    if (!IsDrivePath(name)) return std::nullopt;
    const std::string folder = PrefixOrDefault(prefix);
    if (folder.empty()) return std::nullopt;
    const std::size_t part = name.find_last_of(L"\\/");
    const bool extension = name.find(L'.', part == std::wstring::npos ? 0 : part) != std::wstring::npos;
    for (const std::wstring& candidate :
         extension ? std::vector<std::wstring>{name} : std::vector<std::wstring>{name + L".exe", name}) {
        const std::string unix = UnixPathIn(folder, candidate);
        if (!unix.empty() && IsRegularFile(unix)) return FromUtf8(unix);
    }
    return std::nullopt;
}

ProgramFacts FactsUnderWine(const std::wstring& file, const std::wstring& prefix) {
    const std::string path = ToUtf8(file);
    ProgramFacts facts = HeadFactsOf(path);
    const std::string real = AddNameFacts(path, facts);
    if (facts.kind == FileKind::kOther || facts.system) return facts;
    if (real.empty()) {
        facts.system = true;
        return facts;
    }
    const std::vector<std::string> above = FoldersAbove(real);
    const std::string folder = PrefixOrDefault(prefix);
    const std::string windows = folder.empty() ? std::string() : UnixPathIn(folder, L"C:\\windows");
    // No Windows folder to tell it from: the strict side.
    facts.system = windows.empty() || InSystemFolder(above) || Holds(above, windows) || InWineBuild(real);
    return facts;
}

bool ExistsHere(const std::wstring& word) {
    struct stat info {};
    return stat(ToUtf8(word).c_str(), &info) == 0;
}

bool ExistsUnderWine(const std::wstring& word, const std::wstring& prefix) {
    if (IsDrivePath(word)) {
        const std::string folder = PrefixOrDefault(prefix);
        struct stat info {};
        const std::string unix = folder.empty() ? std::string() : UnixPathIn(folder, word);
        return !unix.empty() && stat(unix.c_str(), &info) == 0;
    }
    // A Unix path, or one relative to the folder Wine starts the program in
    // (ours, through its Z: drive), either separator.
    std::wstring unix = word;
    std::replace(unix.begin(), unix.end(), L'\\', L'/');
    return ExistsHere(word) || ExistsHere(unix);
}

bool SpawnPassesLinkWordsOn(const std::wstring& command, const StoredProgram& program, const std::wstring& prefix,
                            std::wstring* why) {
    // The prefix that the command names, else this route's.
    const auto find = [&](const std::wstring& name, const std::wstring& named) {
        return FindUnderWine(name, named.empty() ? prefix : named);
    };
    const auto facts = [&](const std::wstring& file, const std::wstring& named) {
        return FactsUnderWine(file, named.empty() ? prefix : named);
    };
    const auto exists = [&](const std::wstring& word, const std::wstring& named) {
        return ExistsUnderWine(word, named.empty() ? prefix : named);
    };
    return PassesLinkWordsOn(
        command, program,
        {LinkRouteProbe::Start::kSpawn, FindPosixFile, HostProgramFacts, ExistsHere, find, facts, exists}, why);
}

bool SpawnPassesLinkWordsOn(const std::wstring& command, const std::wstring& prefix, std::wstring* why) {
    std::wstring words;
    LeadingEnvironment(command, words);
    return SpawnPassesLinkWordsOn(command, ResolveStoredCommand(words, FindPosixFile), prefix, why);
}

namespace {

// The game its setting resolved to in a prefix, for every question one
// verdict asks of it: its file here and its facts, each found once.
class PrefixGame {
public:
    PrefixGame(const StoredProgram& program, const std::string& prefix)
        : program_(program), prefix_(prefix), widePrefix_(FromUtf8(prefix)) {}
    // Whether a name Wine is given in a prefix is this game: the very word
    // the route wrote for it, in its own prefix.
    bool Is(const std::wstring& name, const std::wstring& prefix) const {
        return name == program_.file && prefix == widePrefix_;
    }
    const std::wstring& File() {
        if (!file_) file_ = FromUtf8(UnixPathIn(prefix_, program_.file));
        return *file_;
    }
    ProgramFacts Facts() {
        if (!facts_) facts_ = FactsUnderWine(File(), widePrefix_);
        return *facts_;
    }
    const std::wstring& Prefix() const { return widePrefix_; }

private:
    const StoredProgram& program_;
    std::string prefix_;
    std::wstring widePrefix_;
    std::optional<std::wstring> file_;
    std::optional<ProgramFacts> facts_;
};

bool GamePasses(const std::wstring& stored, const StoredProgram& game, PrefixGame& known, std::wstring* why) {
    const std::string prefix = ToUtf8(known.Prefix());
    const auto find = [&](const std::wstring& name) { return FindFileIn(prefix, name); };
    const auto facts = [&](const std::wstring& name) {
        return name == game.file ? known.Facts() : FactsUnderWine(FromUtf8(UnixPathIn(prefix, name)), known.Prefix());
    };
    const auto exists = [&](const std::wstring& word) { return ExistsUnderWine(word, known.Prefix()); };
    return PassesLinkWordsOn(
        stored, game,
        {LinkRouteProbe::Start::kArgumentList, find, facts, exists, FindUnderWine, FactsUnderWine, ExistsUnderWine},
        why);
}

}  // namespace

bool GamePassesLinkWordsOn(const std::wstring& stored, const StoredProgram& game, const std::string& prefix,
                           std::wstring* why) {
    PrefixGame known(game, prefix);
    return GamePasses(stored, game, known, why);
}

bool RunnerPassesGameOn(const std::wstring& runner, const std::wstring& stored, const StoredProgram& game,
                        const std::string& prefix, std::wstring* why) {
    PrefixGame known(game, prefix);
    // The prefix that the runner's words name, else the game's.
    const auto find = [&](const std::wstring& name, const std::wstring& named) -> std::optional<std::wstring> {
        const std::wstring& in = named.empty() ? known.Prefix() : named;
        if (!known.Is(name, in)) return FindUnderWine(name, in);
        if (known.File().empty()) return std::nullopt;
        return known.File();
    };
    const auto facts = [&](const std::wstring& file, const std::wstring& named) {
        const std::wstring& in = named.empty() ? known.Prefix() : named;
        return in == known.Prefix() && !known.File().empty() && file == known.File() ? known.Facts()
                                                                                     : FactsUnderWine(file, in);
    };
    const auto exists = [&](const std::wstring& word, const std::wstring& named) {
        return ExistsUnderWine(word, named.empty() ? known.Prefix() : named);
    };
    const std::wstring chain = runner + L" " + QuoteArgument(game.file);
    std::wstring words;
    LeadingEnvironment(chain, words);
    return PassesLinkWordsOn(
               chain, ResolveStoredCommand(words, FindPosixFile),
               {LinkRouteProbe::Start::kSpawn, FindPosixFile, HostProgramFacts, ExistsHere, find, facts, exists},
               why) &&
           GamePasses(stored, game, known, why);
}

}  // namespace platform
