/* Starts argv[1] with the arguments that follow, does not wait, and exits:
   all that a launcher must do at the least. */
#include <spawn.h>

extern char** environ;

int main(int argc, char** argv) {
    pid_t pid;
    if (argc < 2) return 2;
    return posix_spawn(&pid, argv[1], 0, 0, argv + 1, environ) == 0 ? 0 : 1;
}
