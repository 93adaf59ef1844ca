#include "platform/Program.h"

#include "platform/Platform.h"
#include "platform/Text.h"

namespace platform {

std::wstring FormatUnhandledReport(const RuntimeError& error) {
    return L"Run-time error '" + DecimalText(error.number) + L"':\r\n\r\n" + error.description;
}

int RunProgram(void (*entry)()) {
    try {
        entry();
        return 0;
    } catch (...) {
        const RuntimeError error = CurrentError();
        try {
            ShowUnhandledReport(error);
        } catch (...) {
            // Nothing is left to show it with; the status still tells.
        }
        return 1;
    }
}

}  // namespace platform
