/*
 * Stores argv before the run, because ArgumentText reads it from there.
 */
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/PosixPlatform.h"

int main(int argc, char** argv) {
    platform::SetArguments(argc, argv);
    return platform::RunProgram(mdlLauncher::Main);
}
