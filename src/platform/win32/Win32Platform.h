// Windows only: what the Windows services add beyond the contract: its entry
// point hands over the command line that the C runtime gave wWinMain.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/Platform.h"
#include "platform/StartPlan.h"
#include "platform/StoredCommand.h"

namespace platform {

// Kept for ArgumentText; must outlive the program's run.
void SetCommandLineText(const wchar_t* afterProgramName);

// A text value (REG_SZ, or REG_EXPAND_SZ expanded); nothing when the key or
// the value is missing, of another type or unreadable.
std::optional<std::wstring> ReadRegistryText(HKEY root, const std::wstring& key, const std::wstring& name);

// The key under HKEY_CURRENT_USER that holds <application>/<section>.
std::wstring SettingsBranch(const std::wstring& application, const std::wstring& section);

// What CreateProcessW would start for a name: a path that names a file (not
// a folder), or a bare name found where Windows searches for one.
std::optional<std::wstring> FindWindowsFile(const std::wstring& name);

// Whether two paths name the same file, by what the file system says.
bool SameFile(const std::wstring& one, const std::wstring& other);

// What StartProcess would do with a start, worked out as it does it, in
// UTF-16 (StartPlan.h): `runnable` is whether CreateProcessW starts the
// program as it is (or must say why not); nothing is set in its environment.
using StartPlan = BasicStartPlan<std::wstring>;
StartPlan PlanStart(const GameStart& start);

// The one line CreateProcessW is given for a start: the program its setting
// resolved to (quoted when it has a blank, so that nothing planted at one of
// its blanks starts instead), its stored words as written, then the game's
// arguments, each quoted by Windows' rules.
std::wstring CreateProcessLine(const GameStart& start);

// A stored command's value as the registry gives it: its program as
// CreateProcessW would find it.
StoredSetting StoredCommandHere(const std::wstring& key, const std::wstring& text);

}  // namespace platform
