// Every text the launcher's logic shows, formed in this one place; the
// tests take their expectations from here too (MessagesTests pins the texts
// themselves).
#pragma once

#include <string>

#include "platform/RuntimeError.h"

namespace mdlLauncher::messages {

// The title of the launcher's own boxes; a run-time error's box has none.
inline constexpr wchar_t kErrorTitle[] = L"VO4 Launcher - Error";

// Started without a link.
inline constexpr wchar_t kNoLink[] =
    L"Please use a vo4:// link for VO4 Launcher, if you simply try to run this .exe file, "
    L"nothing special would happen";

// A link for a version whose setting says it is not installed.
std::wstring NoSuchVersion(const std::wstring& version);

// The stored program is gone.
inline constexpr wchar_t kGameGone[] =
    L"The Velvet Orbit 4 .exe file doesn't exist anymore\r\n"
    L"If you moved or renamed it, please re-install it using the installer";

// Why a link is refused before anything starts (run-time error 5 each).
inline constexpr platform::FailureReason kHostReadsAsOption{"host-reads-as-option", platform::kInvalidArgument};
inline constexpr platform::FailureReason kControlCharacter{"control-character", platform::kInvalidArgument};

// Any other failure of a start: its number and description.
std::wstring RunTimeError(const platform::RuntimeError& failure);

}  // namespace mdlLauncher::messages
