// The outermost handler that every platform's entry point runs the logic
// under, and the text of its report.
#pragma once

#include <string>

#include "platform/RuntimeError.h"

namespace platform {

// "Run-time error '<number>':", an empty line, the description.
std::wstring FormatUnhandledReport(const RuntimeError& error);

// Runs the program's logic: 0 when it returns, 1 after ShowUnhandledReport
// for whatever reached this far.
int RunProgram(void (*entry)());

}  // namespace platform
