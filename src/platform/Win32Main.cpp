/*
 * Stores the command line before RunProgram runs the launcher's Main, and returns RunProgram's
 * result.
 */
#include <windows.h>

#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/Win32Platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    platform::SetCommandLineText(commandLine);
    return platform::RunProgram(mdlLauncher::Main);
}
