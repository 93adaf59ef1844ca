/*
 * Implements the platform calls the launcher's logic makes on top of one in-memory record, so no
 * real setting is read, no box shown and no process started. A test calls Reset() first, because
 * the record outlives each test in the process, then fills in settings and failures. The logic
 * runs, and the test reads back what was asked for.
 */
#include "fake/FakePlatform.h"

#include <new>
#include <stdexcept>

#include "mdlLauncher.h"
#include "platform/StoredCommand.h"
#include "platform/WindowsCommandLine.h"

namespace fake {

Platform& State() {
    static Platform state;
    return state;
}

void Reset(mdlLauncher::VersionTable versions) {
    State() = Platform{};
    // The table is const, but have points to a flag outside it, which is cleared through the
    // pointer.
    for (const mdlLauncher::GameVersion& version : versions) *version.have = false;
    mdlLauncher::UseVersion124 = false;
}

void SetLauncherSetting(const std::wstring& key, const std::wstring& value) {
    State().settings[L"VO4Launcher\\Settings\\" + key] = value;
}

}  // namespace fake

namespace platform {

std::wstring ArgumentText() {
    return fake::State().argumentText;
}

std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText) {
    auto& state = fake::State();
    // Noted before the lookup, so a key that turns out to be missing still counts as read.
    state.settingsRead.push_back(key);
    const auto found = state.settings.find(application + L"\\" + section + L"\\" + key);
    return found == state.settings.end() ? defaultText : found->second;
}

StoredSetting ReadStoredCommand(const std::wstring& application, const std::wstring& section, const std::wstring& key) {
    auto& state = fake::State();
    state.settingsRead.push_back(key);
    StoredSetting setting;
    setting.key = key;
    setting.origin = {SettingOrigin::Kind::kSettingsFile, application, section, L"fake", {}, 0, {}, {}, {}};
    const auto found = state.settings.find(application + L"\\" + section + L"\\" + key);
    // An absent key still returns its name and origin, so a caller can say where it looked.
    if (found == state.settings.end()) return setting;
    setting.present = true;
    setting.text = found->second;
    // Every name is a file here: the program is the stored text's first one.
    setting.program = ResolveStoredCommand(
        setting.text, [](const std::wstring& name) -> std::optional<std::wstring> { return name; });
    return setting;
}

void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title) {
    auto& state = fake::State();
    // Thrown before recording, so a failed box leaves no message behind.
    if (state.messageFailure) throw *state.messageFailure;
    state.messages.push_back({prompt, style, title});
}

void StartProcess(const GameStart& start, int windowStyle) {
    auto& state = fake::State();
    // With several failures set, bad_alloc wins, then the foreign exception, then startFailure.
    // None is cleared here, so later calls throw too.
    if (state.startThrowsBadAlloc) throw std::bad_alloc();
    if (state.startThrowsForeign) throw std::runtime_error("not ours");
    if (state.startFailure) throw *state.startFailure;
    // Comes before the recording, so a link refused here by an exception adds nothing to starts.
    RequireSafeForRoute(state.routePassesOn, start.linkTexts, start.game.text, start.arguments);
    // Nothing is put between the two parts, so the blank before the first argument must come from
    // JoinArguments.
    state.starts.push_back(
        {start.game.text + JoinArguments(start.arguments), windowStyle, start.game, start.arguments, start.linkTexts});
}

void ShowUnhandledReport(const RuntimeError& error) {
    if (fake::State().reportFailure) throw std::bad_alloc();
    fake::State().reports.push_back(error);
}

}  // namespace platform
