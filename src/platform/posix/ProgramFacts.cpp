// POSIX only: see ProgramFacts.h.
#include "platform/posix/ProgramFacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/Utf8.h"
#include "platform/posix/SettingsFile.h"
#include "platform/posix/WinePrefix.h"

namespace platform {

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string result = real;
    std::free(real);
    return result;
}

// Whether a folder that `identity` names holds the file, at any depth: each
// folder above the file's real path compared by device and inode.
bool InFolder(const std::string& realFile, const std::string& identity) {
    if (identity.empty()) return false;
    std::string path = realFile;
    for (std::size_t slash; (slash = path.find_last_of('/')) != std::string::npos && !path.empty();) {
        path.resize(slash);
        if (FolderIdentity(path.empty() ? "/" : path) == identity) return true;
    }
    return false;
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

bool InSystemFolder(const std::string& realFile) {
    static const char* const kFolders[] = {"/bin",     "/sbin",          "/usr/bin",       "/usr/sbin",
                                           "/usr/lib", "/usr/lib64",     "/usr/libexec",   "/lib",
                                           "/lib64",   "/usr/local/bin", "/usr/local/sbin"};
    for (const char* folder : kFolders) {
        if (InFolder(realFile, FolderIdentity(folder))) return true;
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
    ProgramFacts facts;
    facts.kind = KindOf(path);
    const std::string real = RealPath(path);
    // A file that cannot be named is on the strict side.
    facts.system = real.empty() || InSystemFolder(real);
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
    ProgramFacts facts = HostProgramFacts(file);
    if (facts.system) return facts;
    const std::string folder = PrefixOrDefault(prefix);
    const std::string windows = folder.empty() ? std::string() : UnixPathIn(folder, L"C:\\windows");
    facts.system = windows.empty() || InFolder(RealPath(ToUtf8(file)), FolderIdentity(windows));
    return facts;
}

}  // namespace platform
