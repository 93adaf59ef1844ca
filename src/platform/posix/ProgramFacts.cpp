// POSIX only: see ProgramFacts.h.
#include "platform/posix/ProgramFacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/Utf8.h"
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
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

FileKind KindOf(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return FileKind::kOther;
    unsigned char head[4096];
    std::size_t got = 0;
    for (ssize_t n = 0; got < sizeof head && (n = read(fd, head + got, sizeof head - got)) != 0;) {
        if (n < 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    return KindOfHead(head, got);
}

bool InSystemFolder(const std::vector<std::string>& above) {
    static const char* const kFolders[] = {"/bin",     "/sbin",          "/usr/bin",       "/usr/sbin",
                                           "/usr/lib", "/usr/lib64",     "/usr/libexec",   "/lib",
                                           "/lib64",   "/usr/local/bin", "/usr/local/sbin"};
    for (const char* folder : kFolders) {
        if (Holds(above, folder)) return true;
    }
    return false;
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

ProgramFacts HostProgramFacts(const std::wstring& file) {
    const std::string path = ToUtf8(file);
    const FileKind kind = KindOf(path);
    // Neither a game nor a wrapper is told by where it lies.
    if (kind == FileKind::kOther) return {kind, false};
    const std::string real = RealPath(path);
    // A file that cannot be named is on the strict side.
    return {kind, real.empty() || InSystemFolder(FoldersAbove(real))};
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
    const FileKind kind = KindOf(path);
    if (kind == FileKind::kOther) return {kind, false};
    const std::string real = RealPath(path);
    if (real.empty()) return {kind, true};
    const std::vector<std::string> above = FoldersAbove(real);
    const std::string folder = PrefixOrDefault(prefix);
    const std::string windows = folder.empty() ? std::string() : UnixPathIn(folder, L"C:\\windows");
    // No Windows folder to tell it from: the strict side.
    return {kind, windows.empty() || InSystemFolder(above) || Holds(above, windows)};
}

bool SpawnPassesLinkWordsOn(const std::wstring& command, const StoredProgram& program, const std::wstring& prefix) {
    // The prefix that the command names, else this route's.
    const auto find = [&](const std::wstring& name, const std::wstring& named) {
        return FindUnderWine(name, named.empty() ? prefix : named);
    };
    const auto facts = [&](const std::wstring& file, const std::wstring& named) {
        return FactsUnderWine(file, named.empty() ? prefix : named);
    };
    return PassesLinkWordsOn(command, program,
                             {LinkRouteProbe::Start::kSpawn, FindPosixFile, HostProgramFacts, find, facts});
}

bool SpawnPassesLinkWordsOn(const std::wstring& command, const std::wstring& prefix) {
    std::wstring words;
    LeadingEnvironment(command, words);
    return SpawnPassesLinkWordsOn(command, ResolveStoredCommand(words, FindPosixFile), prefix);
}

bool GamePassesLinkWordsOn(const std::wstring& stored, const std::string& prefix) {
    const auto find = [&](const std::wstring& name) { return FindFileIn(prefix, name); };
    const auto facts = [&](const std::wstring& name) {
        return FactsUnderWine(FromUtf8(UnixPathIn(prefix, name)), FromUtf8(prefix));
    };
    return PassesLinkWordsOn(stored,
                             {LinkRouteProbe::Start::kArgumentList, find, facts, FindUnderWine, FactsUnderWine});
}

}  // namespace platform
