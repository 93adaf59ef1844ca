// POSIX only: `vo4launcher --check`, what a link for each version would do,
// worked out by the same logic, settings source, resolver and link-safety
// rule as a click. It starts nothing, changes nothing and shows no password:
// the link's values are placeholders.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/PosixPlatform.h"

namespace platform {

struct VersionCheck {
    std::string version;  // "1.23", "1.24"
    bool installed = false;
    std::string source;  // where its setting came from
    std::string stored;  // the stored command
    bool wouldStart = false;
    std::string problem;  // why it would not start
    StartPlan plan;       // when it would: the placeholders in its arguments
};

// Each version, as the launcher's own run reads and plans it.
std::vector<VersionCheck> CheckVersions();

// For a person to read, and for a script.
std::string CheckText(const std::vector<VersionCheck>& versions);
std::string CheckJson(const std::vector<VersionCheck>& versions);

// 0 when at least one version would start, else 1.
int CheckStatus(const std::vector<VersionCheck>& versions);

}  // namespace platform
