// Windows only: wWinMain, which hands the command line to the services and
// runs the logic under the shared outermost handler.
#include <windows.h>

#include <cstdlib>

#include "mdlLauncher.h"
#include "platform/Program.h"
#include "platform/win32/Win32Check.h"
#include "platform/win32/Win32Platform.h"

// The compiler's default handler for an exception that escapes writes the
// demangled type to a console this program does not have; every failure is
// caught anyway. Defining it here keeps the demangler, a sixth of the file,
// out of the program.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    platform::SetCommandLineText(commandLine);
    // The check is the only other path; a link, nothing or anything else
    // goes to the logic as it always has.
    if (platform::IsCheckArgument(platform::ArgumentText())) {
        static int status = 1;
        platform::RunProgram([] { status = platform::RunCheck(); });
        return status;
    }
    return platform::RunProgram(mdlLauncher::Main);
}
