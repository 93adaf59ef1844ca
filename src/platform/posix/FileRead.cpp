// POSIX only: see FileRead.h.
#include "platform/posix/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::string IdentityOf(const struct stat& info) {
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, FileBytes& bytes, std::size_t maxBytes, std::string* identity) {
    bytes.size = 0;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return FileRead::kMissing;
    struct stat info {};
    FileRead result = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? FileRead::kRead : FileRead::kMissing;
    if (result == FileRead::kRead && static_cast<std::uintmax_t>(info.st_size) > maxBytes) result = FileRead::kTooLarge;
    if (result == FileRead::kRead && identity != nullptr) *identity = IdentityOf(info);
    // Straight into room that nothing clears first: a prefix's registry runs
    // to megabytes. One byte more than it may hold tells a file that grew
    // while we read.
    // The room of an earlier read is used again: fresh pages cost more than
    // the reading.
    const std::size_t wanted = std::min(static_cast<std::size_t>(info.st_size), maxBytes) + 1;
    if (result == FileRead::kRead && bytes.room < wanted) {
        bytes.data.reset(new char[wanted]);
        bytes.room = wanted;
    }
    while (result == FileRead::kRead) {
        if (bytes.size == bytes.room) {
            const std::size_t larger = std::min(bytes.room * 2, maxBytes + 1);
            std::unique_ptr<char[]> grown(new char[larger]);
            std::memcpy(grown.get(), bytes.data.get(), bytes.size);
            bytes.data = std::move(grown);
            bytes.room = larger;
        }
        const ssize_t got = read(fd, bytes.data.get() + bytes.size, bytes.room - bytes.size);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result = FileRead::kMissing;
        } else if ((bytes.size += static_cast<std::size_t>(got)) > maxBytes) {
            result = FileRead::kTooLarge;
        }
    }
    if (result != FileRead::kRead) bytes.size = 0;
    close(fd);
    return result;
}

FileRead ReadRegularFile(const std::string& path, std::string& bytes, std::size_t maxBytes, std::string* identity) {
    FileBytes read;
    const FileRead result = ReadRegularFile(path, read, maxBytes, identity);
    bytes.assign(read.view());
    return result;
}

std::string FileIdentity(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? IdentityOf(info) : std::string();
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FolderIdentity(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)
                                          : std::string();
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
