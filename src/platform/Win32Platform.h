// What the Windows build adds to the services: its entry point hands over
// the command line that the C runtime gave wWinMain.
#pragma once

namespace platform {

// Kept for ArgumentText; must outlive the program's run.
void SetCommandLineText(const wchar_t* afterProgramName);

}  // namespace platform
