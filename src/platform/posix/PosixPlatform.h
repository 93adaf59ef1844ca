// POSIX only: what the POSIX services add beyond the contract, for its entry
// point and its tests. UTF-8 is converted at this edge only.
#pragma once

#include <string>

namespace platform {

// Kept for ArgumentText; argv must outlive the program's run.
void SetArguments(int argc, char** argv);

// Each maximal subpart of an ill-formed sequence becomes one U+FFFD.
std::wstring FromUtf8(const std::string& bytes);
// A character that is not a code point becomes U+FFFD.
std::string ToUtf8(const std::wstring& text);

// ${XDG_CONFIG_HOME:-$HOME/.config}/<application>/settings.ini, or empty when
// neither variable gives an absolute folder.
std::string SettingsFilePath(const std::wstring& application);

// The value of `key` in `[section]` of INI text, the first one if there are
// several; false when there is none.
bool FindIniValue(const std::wstring& iniText, const std::wstring& section, const std::wstring& key,
                  std::wstring& value);

}  // namespace platform
