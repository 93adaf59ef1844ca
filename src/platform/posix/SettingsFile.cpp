// POSIX only: see SettingsFile.h.
#include "platform/posix/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Text.h"
#include "platform/Utf8.h"

namespace platform {

namespace {

// Far more than any settings file holds; a bigger one is not ours.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

std::string IdentityOf(const struct stat& info) {
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

// Calls `line` with each trimmed line of INI text until it returns false.
template <typename Line>
void ForEachLine(const std::wstring& iniText, Line line) {
    for (std::size_t start = 0; start < iniText.size();) {
        std::size_t lineEnd = iniText.find(L'\n', start);
        if (lineEnd == std::wstring::npos) lineEnd = iniText.size();
        const std::wstring text = Trim(iniText.substr(start, lineEnd - start));
        start = lineEnd + 1;
        if (!line(text)) return;
    }
}

// The name of a "[section]" line, or false when it is none.
bool SectionName(const std::wstring& line, std::wstring& name) {
    const auto close = line.find(L']');
    if (line.empty() || line[0] != L'[' || close == std::wstring::npos) return false;
    name = Trim(line.substr(1, close - 1));
    return true;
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

std::string FolderIdentity(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)
                                          : std::string();
}

const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string HomeFolder() {
    const char* home = Environment("HOME");
    return home != nullptr && home[0] == '/' ? home : std::string();
}

std::string SettingsFilePath(const std::wstring& application) {
    std::string folder;
    if (const char* config = Environment("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        folder = config;
    } else if (!HomeFolder().empty()) {
        folder = HomeFolder() + "/.config";
    } else {
        return std::string();
    }
    return folder + "/" + ToUtf8(application) + "/settings.ini";
}

bool ReadSettingsText(const std::string& path, std::wstring& text) {
    std::string bytes;
    if (path.empty() || ReadRegularFile(path, bytes, kMaxSettingsBytes) != FileRead::kRead) return false;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    text = FromUtf8(bytes);
    return true;
}

bool HasIniSection(const std::wstring& iniText, const std::wstring& section) {
    bool found = false;
    ForEachLine(iniText, [&](const std::wstring& line) {
        std::wstring name;
        found = SectionName(line, name) && name == section;
        return !found;
    });
    return found;
}

bool FindIniValue(const std::wstring& iniText, const std::wstring& section, const std::wstring& key,
                  std::wstring& value) {
    // Plain lines: "[section]", "key=value", and ";" or "#" comments. No
    // inline comments and no length limit: a path may hold ";" and be long.
    bool inSection = false, found = false;
    ForEachLine(iniText, [&](const std::wstring& line) {
        std::wstring name;
        if (line.empty() || line[0] == L';' || line[0] == L'#') return true;
        if (line[0] == L'[') {
            inSection = SectionName(line, name) && name == section;
            return true;
        }
        const auto equals = line.find(L'=');
        if (!inSection || equals == std::wstring::npos || Trim(line.substr(0, equals)) != key) return true;
        value = Trim(line.substr(equals + 1));
        found = true;
        return false;
    });
    return found;
}

}  // namespace platform
