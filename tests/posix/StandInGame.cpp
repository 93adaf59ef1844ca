// The POSIX tests' stand-in for the game. With VO4_STANDIN_RECORD set it
// writes every argument it got, each ended by a NUL byte, to that file, and
// the signal lines of its /proc status (what it inherited) to <file>.signals
// and its open descriptors, one "<number> <target>" a line, to <file>.fds,
// its process id to <file>.pid, its WINEPREFIX to <file>.wineprefix and its
// whole environment, a variable a line, to <file>.environ. With
// VO4_STANDIN_RECORDS set instead, each start records into a file of its own
// there, start.<pid>.rec.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    std::string recordName;
    if (const char* folder = std::getenv("VO4_STANDIN_RECORDS"); folder != nullptr) {
        recordName = std::string(folder) + "/start." + std::to_string(getpid()) + ".rec";
    } else if (const char* file = std::getenv("VO4_STANDIN_RECORD"); file != nullptr) {
        recordName = file;
    } else {
        return 2;
    }
    const char* record = recordName.c_str();
    {
        std::ifstream status("/proc/self/status");
        std::ofstream signals(std::string(record) + ".signals");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Sig", 0) == 0) signals << line << '\n';
        }
    }
    {
        // Listed before the file that keeps the list is opened.
        std::string fds;
        DIR* folder = opendir("/proc/self/fd");
        for (dirent* entry; folder != nullptr && (entry = readdir(folder)) != nullptr;) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(folder)) continue;
            char target[4096] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) < 0) target[0] = '?';
            fds += std::string(entry->d_name) + ' ' + target + '\n';
        }
        if (folder != nullptr) closedir(folder);
        std::ofstream(std::string(record) + ".fds") << fds;
    }
    const std::string partial = std::string(record) + ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        for (int i = 0; i < argc; ++i) out.write(argv[i], static_cast<std::streamsize>(std::strlen(argv[i]) + 1));
    }
    std::ofstream(std::string(record) + ".pid") << getpid() << '\n';
    const char* prefix = std::getenv("WINEPREFIX");
    std::ofstream(std::string(record) + ".wineprefix") << (prefix != nullptr ? prefix : "(unset)");
    {
        std::ofstream environment(std::string(record) + ".environ");
        for (char** entry = environ; *entry != nullptr; ++entry) environment << *entry << '\n';
    }
    // Whole or not at all, for whoever is waiting for it.
    std::rename(partial.c_str(), record);
    // Like a game that runs on: VO4_STANDIN_LINGER seconds, holding what it
    // was given.
    if (const char* linger = std::getenv("VO4_STANDIN_LINGER"); linger != nullptr) sleep(std::atoi(linger));
    return 0;
}
