// POSIX only: the file formats in which prefix managers record their
// prefixes: the YAML of Lutris and Bottles (read with libyaml), Heroic's
// JSON and Steam's VDF (read here, straight from the file's bytes). Each
// gives its scalars flattened, the keys on the way joined with "/"
// ("game/prefix", "<appName>/wineVersion/bin"), the items of a list keyed by
// number from 0. A file that does not parse gives nothing; nothing fails.
// What a reader keeps is bounded by what it reads: a file that would keep
// more than ReadBudget of its size in keys and values, or that nests deeper
// than 256 levels, gives nothing either, and `skipped` (when given) says
// why; it is empty for a file read, or one that does not parse.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace platform {

using FlatValues = std::map<std::string, std::string>;

// The bytes of keys and values a file of this size may keep, each value
// counted with 32 bytes more: four times its size and 64 KiB.
std::size_t ReadBudget(std::size_t textSize);

// The first document; null ("~", "null", nothing) is empty. Aliases are
// followed, each repetition counted against the budget. A text that is not
// empty loads libyaml; raises 5 naming it when it cannot be loaded.
FlatValues ReadYamlValues(const std::string& text, std::string* skipped = nullptr);

// Strings, numbers as written, true, false; null is empty. Read as
// nlohmann/json reads it: what it refuses gives nothing.
FlatValues ReadJsonValues(const std::string& text, std::string* skipped = nullptr);

// Steam's text KeyValues: quoted or bare tokens, "{" blocks, "//" comments.
// Steam compares keys without case, so they are given in lower case.
FlatValues ReadVdfValues(const std::string& text, std::string* skipped = nullptr);

// Every library a libraryfolders.vdf names, in its order: the current form
// ("libraryfolders" { "0" { "path" "…" } }) and the old one
// ("LibraryFolders" { "1" "…" }).
std::vector<std::string> LibraryPaths(const FlatValues& libraryFolders);

// The values below a key ("system/env" gives "DXVK_HUD" -> "1"), in key
// order.
std::vector<std::pair<std::string, std::string>> ValuesBelow(const FlatValues& values, const std::string& key);

}  // namespace platform
