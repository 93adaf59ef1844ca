// POSIX only: what the launcher reads of its environment.
#pragma once

#include <string>
#include <vector>

namespace platform {

// $HOME when it is an absolute folder, else empty.
std::string HomeFolder();

// An environment variable that is set and not empty, else nullptr.
const char* Environment(const char* name);

// "~/x" as $HOME/x (when HOME is an absolute folder); anything else as it is.
std::string ExpandHome(const std::string& path);

// An XDG base folder: the variable when it holds an absolute path, else
// `fallback` below the home folder; empty without a home folder.
std::string XdgFolder(const char* variable, const std::string& fallback);

// An XDG list of folders (XDG_DATA_DIRS, XDG_CONFIG_DIRS): the variable's,
// else `fallback`, a ':' list; relative entries left out.
std::vector<std::string> XdgFolders(const char* variable, const std::string& fallback);

}  // namespace platform
