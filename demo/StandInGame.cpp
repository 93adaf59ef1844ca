// A stand-in for the game: says which server it was asked to join, never the
// password. With VO4_STANDIN_RECORD set it also writes every argument it got,
// each ended by a NUL byte, to that file, for the tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-connect") == 0) std::printf("VO4 stand-in game: joining %s\n", argv[i + 1]);
    }
    std::fflush(stdout);
    if (const char* record = std::getenv("VO4_STANDIN_RECORD"); record != nullptr) {
        const std::string partial = std::string(record) + ".part";
        {
            std::ofstream out(partial, std::ios::binary);
            for (int i = 0; i < argc; ++i) out.write(argv[i], static_cast<std::streamsize>(std::strlen(argv[i]) + 1));
        }
        // Whole or not at all, for whoever is waiting for it.
        std::rename(partial.c_str(), record);
    }
    return 0;
}
