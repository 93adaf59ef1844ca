// POSIX only: the launcher's settings.ini, and reading any small file of
// settings without letting it hang or flood the program.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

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

// The identity ReadRegularFile gives, from stat; empty when there is no file.
std::string FileIdentity(const std::string& path);

// Whether the path names a folder (or a link to one).
bool IsFolder(const std::string& path);

// What tells one folder from another however it is written or reached
// (device and inode); empty when there is none.
std::string FolderIdentity(const std::string& path);

// ${XDG_CONFIG_HOME:-$HOME/.config}/<application>/settings.ini, or empty when
// neither variable gives an absolute folder.
std::string SettingsFilePath(const std::wstring& application);

// The file's text (UTF-8, a byte-order mark dropped); false when there is no
// readable file of at most 1 MiB.
bool ReadSettingsText(const std::string& path, std::wstring& text);

// Whether INI text has a `[section]` line.
bool HasIniSection(const std::wstring& iniText, const std::wstring& section);

// The value of `key` in `[section]` of INI text, the first one if there are
// several; false when there is none.
bool FindIniValue(const std::wstring& iniText, const std::wstring& section, const std::wstring& key,
                  std::wstring& value);

// $HOME when it is an absolute folder, else empty.
std::string HomeFolder();

// An environment variable that is set and not empty, else nullptr.
const char* Environment(const char* name);

}  // namespace platform
