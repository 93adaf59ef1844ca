// POSIX only: reading a small file of someone else's safely (it may be a
// FIFO, a device or far too big), and what tells one version of a file, or
// one folder, from another.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class FileRead {
    kRead,
    kMissing,   // cannot be opened, or is not a regular file
    kTooLarge,  // more than the limit the caller gave
};

// A file's bytes, in room that nothing cleared before they were read; a
// FileBytes read into again keeps its room.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t room = 0;  // what data holds
    std::string_view view() const { return std::string_view(data.get(), size); }
};

// A regular file (or a link to one) of at most `maxBytes`, opened without
// blocking, so that a FIFO or a device in its place can neither hang nor
// flood the program. `identity`, when given, gets what tells this version
// of the file's contents from another.
FileRead ReadRegularFile(const std::string& path, FileBytes& bytes, std::size_t maxBytes,
                         std::string* identity = nullptr);
FileRead ReadRegularFile(const std::string& path, std::string& bytes, std::size_t maxBytes,
                         std::string* identity = nullptr);

// The file opened as ReadRegularFile opens it, for a caller that reads it
// its own way; -1, `result` saying why, when it is not a regular file of at
// most `maxBytes`. `size` is its size when opened.
int OpenRegularFile(const std::string& path, std::size_t maxBytes, FileRead& result, std::size_t& size,
                    std::string* identity = nullptr);

// Twice the room (at most `atMost`), what it holds kept.
void GrowRoom(FileBytes& bytes, std::size_t atMost);

// Reads on from `fd` into `bytes`, after what it holds, until its room is
// full or the file ends (`ended`); `total` counts every byte read from the
// file: kTooLarge once it passes `maxBytes`, kMissing on a read error.
FileRead ReadMore(int fd, FileBytes& bytes, std::size_t maxBytes, std::size_t& total, bool& ended);

// The identity ReadRegularFile gives, from stat; empty when there is no file.
std::string FileIdentity(const std::string& path);

// Whether the path names a folder (or a link to one).
bool IsFolder(const std::string& path);

// The names in a folder that end in `ending`, sorted, without "." and "..";
// none when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder, const std::string& ending = "");

// Whether the path names a regular file (or a link to one).
bool IsRegularFile(const std::string& path);

// Makes the folder and those above it that are missing, as `mkdir -p`
// does; a failure shows when the folder is used.
void MakeFolders(const std::string& folder);

// What tells one folder from another however it is written or reached
// (device and inode); empty when there is none.
std::string FolderIdentity(const std::string& path);

// Folders reached more than once (a link, another spelling, a variable
// naming a manager's own prefix), each looked at the first time only.
class SeenFolders {
public:
    // Whether this folder is there and has not been seen; it is seen then.
    bool FirstTime(const std::string& folder);

private:
    std::vector<std::string> identities_;
};

}  // namespace platform
