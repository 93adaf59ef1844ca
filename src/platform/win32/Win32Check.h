// Windows only: `VO4Launcher.exe /check`, a message box that says who opens
// vo4:// links for this user and what a link for each version would start,
// worked out by the same settings, resolver and link-safety rule as a click.
// It starts nothing and shows no password; when links do not reach this
// program it offers to register it as the setup does.
#pragma once

#include <string>

#include "Versions.h"

namespace platform {

// The program's argument text asks for the check: "/check", in any case.
bool IsCheckArgument(const std::wstring& argumentText);

// The box's part on the versions, one for each row in the table's order;
// anyStarts is set when a link for one of them would start.
std::wstring VersionsText(mdlLauncher::VersionTable versions, bool& anyStarts);

// 0 when links reach this program and at least one version would start,
// else 1.
int RunCheck();

}  // namespace platform
