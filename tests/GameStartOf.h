// A start as the launch hands it over, for a line built by the game's line
// builder: the link's texts read back out of its last two arguments.
#pragma once

#include <string>

#include "platform/Platform.h"
#include "platform/WindowsCommandLine.h"

namespace testlinks {

inline platform::GameStart GameStartOf(const std::wstring& line, std::size_t storedLength,
                                       const std::wstring& key = L"1.24") {
    platform::GameStart start{line, key, storedLength, {}};
    const std::vector<std::wstring> words = platform::SplitCommandLine(L"x" + line.substr(storedLength));
    for (std::size_t i = 1; i + 2 < words.size(); ++i) {
        if (words[i] != L"-connect") continue;
        const std::wstring& server = words[i + 1];
        const std::size_t colon = server.find(L':');
        start.linkTexts = {server.substr(0, colon), colon == std::wstring::npos ? L"" : server.substr(colon + 1)};
        const std::wstring& password = words[i + 2];
        start.linkTexts.push_back(password.substr(std::min(password.find(L'=') + 1, password.size())));
    }
    return start;
}

}  // namespace testlinks
