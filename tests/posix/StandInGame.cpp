// The POSIX tests' stand-in for the game. With VO4_STANDIN_RECORD set it
// writes every argument it got, each ended by a NUL byte, to that file, and
// the signal lines of its /proc status (what it inherited) to <file>.signals.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("VO4_STANDIN_RECORD");
    if (record == nullptr) return 2;
    {
        std::ifstream status("/proc/self/status");
        std::ofstream signals(std::string(record) + ".signals");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Sig", 0) == 0) signals << line << '\n';
        }
    }
    const std::string partial = std::string(record) + ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        for (int i = 0; i < argc; ++i) out.write(argv[i], static_cast<std::streamsize>(std::strlen(argv[i]) + 1));
    }
    // Whole or not at all, for whoever is waiting for it.
    std::rename(partial.c_str(), record);
    return 0;
}
