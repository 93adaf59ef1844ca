// POSIX only: what stands for a message box. Standard error always; on a
// desktop also a modal dialog, through zenity or else kdialog.
#pragma once

#include <string>

namespace platform {

enum class BoxKind { kPlain, kInformation, kError };

// Returns once the dialog, if one could be shown, has been closed.
void ShowBox(const std::wstring& prompt, BoxKind kind, const std::wstring& title);

}  // namespace platform
