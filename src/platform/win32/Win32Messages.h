// Windows only: every text of the Windows services, formed here: the
// reasons a start fails for, each with its code beside its run-time error
// number, the system's own words for an error, and the check's phrases that
// the POSIX check shares. Each phrase has one spelling; Win32PlatformTests
// pins them.
#pragma once

#include <string>

#include "platform/PlatformMessages.h"
#include "platform/RuntimeError.h"

namespace platform::messages {

// The stored command's program is a file CreateProcessW does not run as it
// is (a shortcut, a text), refused before anything starts.
inline constexpr FailureReason kNotAProgram{"not-a-program", kInvalidArgument};
// CreateProcessW refused the start for another reason; the system's words
// follow.
inline constexpr FailureReason kStartRefused{"start-refused", kInvalidArgument};

// A system text with its inserts filled: %1 with the program's name, any
// other %<n> (and the "!format!" that may follow it) with nothing. Of the
// escapes, "%%", "%." and "%!" stand for their character and "%n" for a line
// end; the rest ("%0", "%r", ...) are dropped.
std::wstring FillInserts(const std::wstring& systemText, const std::wstring& program);

// "Bad EXE format for C:\Games\VO4 1.24\vo4.exe."
RuntimeError NotAProgram(const std::wstring& file);

// The system's words for a Windows error code of CreateProcessW, naming the
// program that was started.
RuntimeError StartRefused(unsigned long error, const std::wstring& program);

// The check's phrases.
// "Not installed: its setting is "not-available" or missing."
std::wstring NotInstalled(const std::wstring& marker);

}  // namespace platform::messages
