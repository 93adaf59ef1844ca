// Windows only: what the Windows services add beyond the contract: its entry
// point hands over the command line that the C runtime gave wWinMain.
#pragma once

#include <string>

namespace platform {

// Kept for ArgumentText; must outlive the program's run.
void SetCommandLineText(const wchar_t* afterProgramName);

// A system text with its inserts filled: %1 with the program's name, any
// other %<n> (and the "!format!" that may follow it) with nothing. Of the
// escapes, "%%", "%." and "%!" stand for their character and "%n" for a line
// end; the rest ("%0", "%r", ...) are dropped.
std::wstring FillInserts(const std::wstring& systemText, const std::wstring& program);

}  // namespace platform
