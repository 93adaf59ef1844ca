#include "fake/FakePlatform.h"

#include <new>
#include <stdexcept>

#include "mdlLauncher.h"
#include "platform/StoredCommand.h"

namespace fake {

Platform& State() {
    static Platform state;
    return state;
}

void Reset(mdlLauncher::VersionTable versions) {
    State() = Platform{};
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
    state.settingsRead.push_back(key);
    const auto found = state.settings.find(application + L"\\" + section + L"\\" + key);
    return found == state.settings.end() ? defaultText : found->second;
}

void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title) {
    auto& state = fake::State();
    if (state.messageFailure) throw *state.messageFailure;
    state.messages.push_back({prompt, style, title});
}

void StartProcess(const GameStart& start, int windowStyle) {
    auto& state = fake::State();
    if (state.startThrowsBadAlloc) throw std::bad_alloc();
    if (state.startThrowsForeign) throw std::runtime_error("not ours");
    if (state.startFailure) throw *state.startFailure;
    RequireSafeForRoute(state.routePassesOn, start.linkTexts, start.commandLine, start.storedLength);
    state.starts.push_back({start.commandLine, windowStyle, start.storedLength, start.settingKey});
}

void ShowUnhandledReport(const RuntimeError& error) {
    if (fake::State().reportFailure) throw std::bad_alloc();
    fake::State().reports.push_back(error);
}

}  // namespace platform
