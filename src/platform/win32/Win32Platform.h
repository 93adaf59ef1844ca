// Windows only: what the Windows services add beyond the contract: its entry
// point hands over the command line that the C runtime gave wWinMain.
#pragma once

namespace platform {

// Kept for ArgumentText; must outlive the program's run.
void SetCommandLineText(const wchar_t* afterProgramName);

}  // namespace platform
