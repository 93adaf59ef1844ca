// POSIX only: see SettingsFile.h.
#include "platform/posix/SettingsFile.h"

#include <string_view>

#include "platform/Text.h"
#include "platform/Utf8.h"
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"

namespace platform {

namespace {

// Far more than any settings file holds; a bigger one is not ours.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

// Calls `line` with each trimmed line of INI text until it returns false.
// Views into the text, not copies: every start reads the file this way.
template <typename Line>
void ForEachLine(const std::wstring& iniText, Line line) {
    const std::wstring_view all = iniText;
    for (std::size_t start = 0; start < all.size();) {
        std::size_t lineEnd = all.find(L'\n', start);
        if (lineEnd == std::wstring_view::npos) lineEnd = all.size();
        const std::wstring_view text = Trim(all.substr(start, lineEnd - start));
        start = lineEnd + 1;
        if (!line(text)) return;
    }
}

// The name of a "[section]" line, or false when it is none.
bool SectionName(std::wstring_view line, std::wstring_view& name) {
    const auto close = line.find(L']');
    if (line.empty() || line[0] != L'[' || close == std::wstring_view::npos) return false;
    name = Trim(line.substr(1, close - 1));
    return true;
}

}  // namespace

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
    ForEachLine(iniText, [&](std::wstring_view line) {
        std::wstring_view name;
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
    ForEachLine(iniText, [&](std::wstring_view line) {
        std::wstring_view name;
        if (line.empty() || line[0] == L';' || line[0] == L'#') return true;
        if (line[0] == L'[') {
            inSection = SectionName(line, name) && name == section;
            return true;
        }
        const auto equals = line.find(L'=');
        if (!inSection || equals == std::wstring_view::npos || Trim(line.substr(0, equals)) != key) return true;
        value = Trim(line.substr(equals + 1));
        found = true;
        return false;
    });
    return found;
}

}  // namespace platform
