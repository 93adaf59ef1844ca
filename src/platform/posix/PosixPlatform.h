// POSIX only: what the POSIX services add beyond the contract, for its entry
// point and its tests. argv and files are UTF-8, converted at this edge.
#pragma once

#include <string>

#include "platform/Utf8.h"

namespace platform {

// Kept for ArgumentText; argv must outlive the program's run.
void SetArguments(int argc, char** argv);

// ${XDG_CONFIG_HOME:-$HOME/.config}/<application>/settings.ini, or empty when
// neither variable gives an absolute folder. With a [<section>] in it, that
// section is the whole answer of GetSetting; without one (or without the
// file) the answer comes from a Wine prefix's user.reg: "[Wine] prefix=",
// else $WINEPREFIX, else ~/.wine.
std::string SettingsFilePath(const std::wstring& application);

// Whether INI text has a `[section]` line.
bool HasIniSection(const std::wstring& iniText, const std::wstring& section);

// The value of `key` in `[section]` of INI text, the first one if there are
// several; false when there is none.
bool FindIniValue(const std::wstring& iniText, const std::wstring& section, const std::wstring& key,
                  std::wstring& value);

}  // namespace platform
