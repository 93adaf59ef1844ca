// The demo's stand-in for the game: says which server it was asked to join,
// never the password. With VO4_STANDIN_RECORD set it also leaves that file
// behind, so the demo knows that it ran.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-connect") == 0) std::printf("VO4 stand-in game: joining %s\n", argv[i + 1]);
    }
    std::fflush(stdout);
    if (const char* record = std::getenv("VO4_STANDIN_RECORD"); record != nullptr) {
        if (std::FILE* done = std::fopen(record, "w")) std::fclose(done);
    }
    return 0;
}
