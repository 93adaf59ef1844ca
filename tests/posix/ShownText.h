// What the launcher writes on its standard error for each box it shows (it
// does so whether or not a dialog shows it too): the box's title, the
// program's name for a box without one, then ": " and the text, its lines
// ended by "\n". The texts come from the messages module.
#pragma once

#include <string>

#include "GameLineProperty.h"
#include "Messages.h"
#include "platform/Text.h"
#include "platform/Utf8.h"

namespace posixtest {

namespace messages = mdlLauncher::messages;

inline std::string OnStandardError(const std::wstring& text, const std::wstring& title = L"VO4Launcher") {
    return platform::ToUtf8(title + L": " + platform::ReplaceAll(text, L"\r\n", L"\n")) + "\n";
}

// The launcher's own boxes, titled as it titles them.
inline std::string Shown(const std::wstring& text) { return OnStandardError(text, messages::kErrorTitle); }

// A start's failure of this number up to its description, which the
// platform words: "VO4Launcher: Run-Time Error5\n".
inline std::string FailureHead(int number) {
    const std::string whole = OnStandardError(messages::RunTimeError({number, L""}));
    return whole.substr(0, whole.size() - 1);
}

// A refused link.
inline const std::string kRefused = OnStandardError(testlinks::kRefusedPrompt);

}  // namespace posixtest
