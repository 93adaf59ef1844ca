// The game versions the launcher knows, as rows of one table (the shipped
// one is mdlLauncher::kVersions): the link parser, the settings read, the
// start, both checks and the test platform all take a table, so that
// another version is another row. Constant data throughout: nothing of it
// is built before main.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace mdlLauncher {

struct GameVersion {
    // Its key in the settings.
    std::wstring_view key;
    // What in a link's version segment selects it; empty for the one row a
    // link gets when no other row's text is in it.
    std::wstring_view linkText;
    // How the launch's messages name it.
    std::wstring_view name;
    // Its availability flag, set by ReadVersionAvailability.
    bool* have;
};

using VersionTable = std::span<const GameVersion>;

// What the installer stores for a version it did not install.
inline constexpr wchar_t kNotAvailable[] = L"not-available";

// Every row has a key, and exactly one is a link's fallback.
constexpr bool IsVersionTable(VersionTable versions) {
    int fallbacks = 0;
    for (const GameVersion& version : versions) {
        if (version.key.empty()) return false;
        if (version.linkText.empty()) ++fallbacks;
    }
    return fallbacks == 1;
}

// The row a link's version segment selects: the first, in the table's
// order, whose text it holds anywhere; else the fallback row.
const GameVersion& SelectVersion(VersionTable versions, const std::wstring& versionSegment);

}  // namespace mdlLauncher
