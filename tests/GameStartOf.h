// A start as the launch hands it over: the stored command as this
// platform's settings read resolves it, and the game's arguments apart.
#pragma once

#include <string>
#include <vector>

#include "mdlLauncher.h"
#include "platform/Platform.h"

namespace platform {
// Each platform's own: a stored command's value as its settings read gives
// it for a text stored where it keeps its settings.
StoredSetting StoredCommandHere(const std::wstring& key, const std::wstring& text);
}  // namespace platform

namespace testlinks {

// The arguments as given; `linkTexts` the ones a link chose.
inline platform::GameStart GameStartOf(const std::wstring& stored, const std::vector<std::wstring>& arguments,
                                       const std::vector<std::wstring>& linkTexts, const std::wstring& key = L"1.24") {
    return {platform::StoredCommandHere(key, stored), arguments, linkTexts};
}

// The arguments a link's texts give, as the launch builds them (and refuses
// them: it raises what the launch raises).
inline platform::GameStart GameStartOf(const std::wstring& stored, const std::wstring& host, const std::wstring& port,
                                       const std::wstring& password, const std::wstring& key = L"1.24") {
    return GameStartOf(stored, mdlLauncher::GameArguments(stored, host, port, password), {host, port, password}, key);
}

}  // namespace testlinks
