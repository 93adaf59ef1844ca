// POSIX only: the launcher's settings.ini: where it is, and the INI text.
#pragma once

#include <string>

namespace platform {

// ${XDG_CONFIG_HOME:-$HOME/.config}/<application>/settings.ini, or empty when
// neither variable gives an absolute folder.
std::string SettingsFilePath(const std::wstring& application);

// The file's text (UTF-8, a byte-order mark dropped); false when there is no
// readable file of at most 1 MiB.
bool ReadSettingsText(const std::string& path, std::wstring& text);

// Whether INI text has a `[section]` line.
bool HasIniSection(const std::wstring& iniText, const std::wstring& section);

// The value of `key` in `[section]` of INI text, the first one if there are
// several; false when there is none.
bool FindIniValue(const std::wstring& iniText, const std::wstring& section, const std::wstring& key,
                  std::wstring& value);

}  // namespace platform
