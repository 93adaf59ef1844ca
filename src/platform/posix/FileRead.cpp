// POSIX only: see FileRead.h.
#include "platform/posix/FileRead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/Text.h"

namespace platform {

namespace {

// Written into one string, each number as std::to_string writes it: a start
// asks for dozens of identities.
template <std::size_t N, typename... Numbers>
std::string Joined(const char (&separators)[N], Numbers... numbers) {
    static_assert(N == sizeof...(numbers), "one separator between each two numbers");
    std::string text;
    // Two numbers fit the string's own room; more would grow it twice.
    if constexpr (sizeof...(numbers) > 2) text.reserve(sizeof...(numbers) * 21);
    char digits[24];
    std::size_t at = 0;
    const auto append = [&](auto number) {
        if (at > 0) text += separators[at - 1];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
        ++at;
    };
    (append(numbers), ...);
    return text;
}

std::string IdentityOf(const struct stat& info) {
    return Joined(":::.", info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

// Reads on from `fd` into `data` after its first `size` bytes, until
// `room` bytes are filled or the file ends; as ReadMore.
FileRead ReadInto(int fd, char* data, std::size_t room, std::size_t& size, std::size_t maxBytes, std::size_t& total,
                  bool& ended) {
    while (size < room) {
        const ssize_t got = read(fd, data + size, room - size);
        if (got == 0) {
            ended = true;
            break;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FileRead::kMissing;
        size += static_cast<std::size_t>(got);
        total += static_cast<std::size_t>(got);
        if (total > maxBytes) return FileRead::kTooLarge;
    }
    return FileRead::kRead;
}

}  // namespace

void GrowRoom(FileBytes& bytes, std::size_t atMost) {
    const std::size_t larger = std::max(std::min(std::max<std::size_t>(bytes.room * 2, 4096), atMost), bytes.room);
    if (larger == bytes.room) return;
    std::unique_ptr<char[]> grown(new char[larger]);
    if (bytes.size > 0) std::memcpy(grown.get(), bytes.data.get(), bytes.size);
    bytes.data = std::move(grown);
    bytes.room = larger;
}

FileRead ReadMore(int fd, FileBytes& bytes, std::size_t maxBytes, std::size_t& total, bool& ended) {
    return ReadInto(fd, bytes.data.get(), bytes.room, bytes.size, maxBytes, total, ended);
}

int OpenRegularFile(const std::string& path, std::size_t maxBytes, FileRead& result, std::size_t& size,
                    std::string* identity) {
    size = 0;
    // Non-blocking: a FIFO planted in its place must not hang the start.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    result = FileRead::kMissing;
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        result = static_cast<std::uintmax_t>(info.st_size) > maxBytes ? FileRead::kTooLarge : FileRead::kRead;
    }
    if (result != FileRead::kRead) {
        close(fd);
        return -1;
    }
    size = static_cast<std::size_t>(info.st_size);
    if (identity != nullptr) *identity = IdentityOf(info);
    return fd;
}

FileRead ReadRegularFile(const std::string& path, FileBytes& bytes, std::size_t maxBytes, std::string* identity) {
    bytes.size = 0;
    FileRead result = FileRead::kMissing;
    std::size_t size = 0;
    const int fd = OpenRegularFile(path, maxBytes, result, size, identity);
    if (fd < 0) return result;
    // Straight into room that nothing clears first: a prefix's registry runs
    // to megabytes. One byte more than it may hold tells a file that grew
    // while we read.
    // The room of an earlier read is used again: fresh pages cost more than
    // the reading.
    const std::size_t wanted = std::min(size, maxBytes) + 1;
    if (result == FileRead::kRead && bytes.room < wanted) {
        bytes.data.reset(new char[wanted]);
        bytes.room = wanted;
    }
    std::size_t total = 0;
    bool ended = false;
    while (result == FileRead::kRead && !ended) {
        if (bytes.size == bytes.room) GrowRoom(bytes, maxBytes + 1);
        result = ReadMore(fd, bytes, maxBytes, total, ended);
    }
    if (result != FileRead::kRead) bytes.size = 0;
    close(fd);
    return result;
}

FileRead ReadRegularFile(const std::string& path, std::string& bytes, std::size_t maxBytes, std::string* identity) {
    bytes.clear();
    FileRead result = FileRead::kMissing;
    std::size_t size = 0;
    const int fd = OpenRegularFile(path, maxBytes, result, size, identity);
    if (fd < 0) return result;
    // Straight into the string, not through a room copied after: a manager's
    // file runs to megabytes, and fresh pages cost more than the reading.
    std::size_t filled = 0, total = 0;
    bool ended = false;
    bytes.resize(std::min(size, maxBytes) + 1);
    while (result == FileRead::kRead && !ended) {
        if (filled == bytes.size()) bytes.resize(std::min(std::max<std::size_t>(filled * 2, 4096), maxBytes + 1));
        result = ReadInto(fd, bytes.data(), bytes.size(), filled, maxBytes, total, ended);
    }
    bytes.resize(result == FileRead::kRead ? filled : 0);
    close(fd);
    return result;
}

std::string FileIdentity(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? IdentityOf(info) : std::string();
}

void MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string above = folder.substr(0, slash);
        if (!above.empty() && !IsFolder(above)) mkdir(above.c_str(), 0777);
        if (slash == std::string::npos) return;
    }
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> FolderEntries(const std::string& folder, const std::string& ending) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr;) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !EndsWith(name, ending)) continue;
        names.push_back(name);
    }
    if (dir != nullptr) closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FolderIdentity(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? Joined(":", info.st_dev, info.st_ino) : std::string();
}

bool SeenFolders::FirstTime(const std::string& folder) {
    const std::string identity = FolderIdentity(folder);
    if (identity.empty() || std::find(identities_.begin(), identities_.end(), identity) != identities_.end()) {
        return false;
    }
    identities_.push_back(identity);
    return true;
}

}  // namespace platform
