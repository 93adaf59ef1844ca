// POSIX only: see Environment.h.
#include "platform/posix/Environment.h"

#include <cstdlib>

namespace platform {

const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string HomeFolder() {
    const char* home = Environment("HOME");
    return home != nullptr && home[0] == '/' ? home : std::string();
}

std::string ExpandHome(const std::string& path) {
    if (path.rfind("~/", 0) == 0 && !HomeFolder().empty()) return HomeFolder() + path.substr(1);
    return path;
}

}  // namespace platform
