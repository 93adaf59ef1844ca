// POSIX only: the entry point, which hands argv to the services and runs the
// logic under the shared outermost handler.
#include "mdlLauncher.h"
#include "platform/Program.h"
#include "platform/posix/PosixPlatform.h"

int main(int argc, char** argv) {
    platform::SetArguments(argc, argv);
    return platform::RunProgram(mdlLauncher::Main);
}
