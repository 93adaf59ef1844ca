// POSIX only: see Dialogs.h.
#include "platform/posix/Dialogs.h"

#include <cstdio>
#include <vector>

#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/Utf8.h"
#include "platform/posix/Environment.h"
#include "platform/posix/Spawn.h"

namespace platform {

namespace {

// zenity exits 1 when the dialog was closed, 255 when it refused an option;
// some builds refuse one with 1 and GLib's own words.
bool ZenityRefused(int status, const std::string& standardError) {
    if (status == 0) return false;
    if (status != 1) return true;
    return standardError.find("option") != std::string::npos || standardError.find("Option") != std::string::npos;
}

void ShowDialog(const std::string& text, BoxKind kind, const std::string& title) {
    std::vector<std::string> zenity{"zenity"};
    switch (kind) {
        case BoxKind::kPlain:
        case BoxKind::kInformation: zenity.emplace_back("--info"); break;
        case BoxKind::kError: zenity.emplace_back("--error"); break;
    }
    zenity.insert(zenity.end(), {"--no-markup", "--title=" + title, "--text=" + text});
    if (FindProgramFile("zenity")) {
        // A plain box has no icon; zenity 3.90 to 3.92 refuse the option
        // that says so, and then the dialog goes without it.
        std::vector<std::string> withIcon = zenity;
        if (kind == BoxKind::kPlain) withIcon.insert(withIcon.begin() + 2, "--icon-name=");
        std::string refusal;
        if (!ZenityRefused(RunAndWait(withIcon, &refusal), refusal)) return;
        refusal.clear();
        if (kind == BoxKind::kPlain && !ZenityRefused(RunAndWait(zenity, &refusal), refusal)) return;
    }
    // No zenity, or one that cannot show it at all.
    if (FindProgramFile("kdialog")) {
        RunAndWait({"kdialog", "--title", title, kind == BoxKind::kError ? "--error" : "--msgbox", text});
    }
}

}  // namespace

void ShowBox(const std::wstring& prompt, BoxKind kind, const std::wstring& title) {
    const std::string shownTitle = ToUtf8(title.empty() ? kApplicationTitle : title);
    const std::string text = ToUtf8(ReplaceAll(prompt, L"\r\n", L"\n"));
    const std::string line = shownTitle + ": " + text + "\n";
    // A standard error that is closed or whose reader has gone (SIGPIPE is
    // ignored) must not keep the dialog from the user: the write may fail.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);

    // On a desktop the user may not see standard error at all.
    if (Environment("DISPLAY") == nullptr && Environment("WAYLAND_DISPLAY") == nullptr) return;
    ShowDialog(text, kind, shownTitle);
}

}  // namespace platform
