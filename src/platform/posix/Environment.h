// POSIX only: what the launcher reads of its environment.
#pragma once

#include <string>

namespace platform {

// $HOME when it is an absolute folder, else empty.
std::string HomeFolder();

// An environment variable that is set and not empty, else nullptr.
const char* Environment(const char* name);

// "~/x" as $HOME/x (when HOME is an absolute folder); anything else as it is.
std::string ExpandHome(const std::string& path);

}  // namespace platform
