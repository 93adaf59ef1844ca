// POSIX only: the few file formats in which prefix managers record their
// prefixes, read only as far as we need them: the block-style YAML of
// Lutris and Bottles, Heroic's JSON, Steam's libraryfolders.vdf. Each gives
// its scalars flattened, the keys on the way joined with "/"
// ("game/prefix", "<appName>/wineVersion/bin"). Malformed parts are
// skipped; nothing fails.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

using FlatValues = std::map<std::string, std::string>;

// Mappings by indentation, "key: value" with plain, 'single' or "double"
// quoted scalars, "{}" for an empty mapping; lists and anchors are passed
// over.
FlatValues ReadYamlValues(const std::string& text);

// Objects, arrays (their items keyed by number from 0), strings, numbers,
// true, false and null.
FlatValues ReadJsonValues(const std::string& text);

// Every "path" of a libraryfolders.vdf, in file order.
std::vector<std::string> ReadVdfPaths(const std::string& text);

// The values below a key ("system/env" gives "DXVK_HUD" -> "1"), in key
// order.
std::vector<std::pair<std::string, std::string>> ValuesBelow(const FlatValues& values, const std::string& key);

}  // namespace platform
