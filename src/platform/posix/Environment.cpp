// POSIX only: see Environment.h.
#include "platform/posix/Environment.h"

#include <cstdlib>

namespace platform {

// Looks up environment variables and the folders derived from them, counting a variable set to
// nothing as unset. The pointer is getenv's own, so a later setenv may invalidate it.
const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string HomeFolder() {
    const char* home = Environment("HOME");
    return home != nullptr && home[0] == '/' ? home : std::string();
}

// A relative value counts as unset; without a usable home too, the result is empty.
std::string XdgFolder(const char* variable, const std::string& fallback) {
    const char* value = Environment(variable);
    if (value != nullptr && value[0] == '/') return value;
    return HomeFolder().empty() ? std::string() : HomeFolder() + "/" + fallback;
}

std::vector<std::string> XdgFolders(const char* variable, const std::string& fallback) {
    const char* value = Environment(variable);
    // The fallback replaces only an unset list: one with nothing but relative entries yields no
    // folders.
    const std::string list = value != nullptr ? value : fallback;
    std::vector<std::string> folders;
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        // Relative entries are not XDG's.
        if (end > start && list[start] == '/') folders.push_back(list.substr(start, end - start));
        // Past the last piece this is size + 1, which ends the loop.
        start = end + 1;
    }
    return folders;
}

std::string ExpandHome(const std::string& path) {
    // substr(1) keeps the slash: "~/x" becomes "/home/u/x", while "~" and "~u/x" stay as written.
    if (path.rfind("~/", 0) == 0 && !HomeFolder().empty()) return HomeFolder() + path.substr(1);
    return path;
}

}  // namespace platform
