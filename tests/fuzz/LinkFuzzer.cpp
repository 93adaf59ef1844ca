// From argument text to the game's command line, over the fake platform:
// whatever the text, the program either reports a run-time error that the
// README's "Links" names, or shows one of its messages, or starts a command line
// whose last three arguments, split by Windows' rules, are exactly the
// link's texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameLineProperty.h"
#include "Messages.h"
#include "fake/FakePlatform.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/StoredCommand.h"
#include "platform/Text.h"
#include "platform/WindowsCommandLine.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// ASCII bytes stand for themselves, so a link's separators come easily;
// a byte from 0x80 up joins the next one into a wider character.
std::wstring TextOf(const std::uint8_t* data, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] < 0x80 || i + 1 == size) {
            text += static_cast<wchar_t>(data[i]);
        } else {
            text += static_cast<wchar_t>(((data[i] & 0x7F) << 8 | data[i + 1]) + 0x80);
            ++i;
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses what is installed and where; batch wrappers
    // too, so that cmd's refusal is fuzzed as well.
    const std::uint8_t choice = data[0];
    const struct {
        const wchar_t* path;
        bool throughCmd;
    } installs[] = {
        {L"C:\\Games\\VO4\\vo4.exe", false},
        {L"C:\\Program Files\\VO4\\vo4.exe", false},
        {L"\"C:\\Program Files\\VO4\\vo4.exe\"", false},
        {L"/opt/vo4/vo4", false},
        {L"C:\\Games\\VO4\\start-vo4.bat", true},
        {L"\"C:\\Games\\VO4 1.24\\Start.CMD\" -windowed", true},
        {L"cmd.exe /c C:\\Games\\vo4.exe", true},
        {L"C:\\Games\\VO4 1.24\\vo4.exe -windowed", false},
        {L"wine \"C:\\Games\\start-vo4.bat\"", true},
        {L"wine \"C:\\Games\\Velvet Orbit 4\\vo4.exe\"", false},
        {L"\"/usr/bin/wine\" \"C:\\Games\\x.BAT\"", true},
        {L"wine C:\\windows\\system32\\CMD.EXE /c C:\\Games\\x.bat", true},
        {L"C:\\windows\\system32\\start.exe /wait C:\\Games\\x.bat", true},
        {L"wine cmd /c \"C:\\Games\\x.bat\"", true},
        {L"/home/me/Velvet Orbit 4/vo4", false},
        {L"wine start /unix /home/me/x.cmd.", true},
    };
    const std::wstring path = installs[(choice >> 2) & 15].path;
    const bool throughCmd = installs[(choice >> 2) & 15].throughCmd;
    fake::Reset();
    fake::State().routePassesOn = !throughCmd;
    fake::SetLauncherSetting(L"1.23", choice & 1 ? path : L"not-available");
    fake::SetLauncherSetting(L"1.24", choice & 2 ? path : L"not-available");
    const std::wstring text = TextOf(data + 1, size - 1);
    fake::State().argumentText = text;

    const std::wstring link = platform::ReplaceAll(text, L"\"", L"");
    mdlLauncher::ConnectRequest expected{};
    int parseError = 0;
    try {
        if (!link.empty()) expected = mdlLauncher::ParseLink(link);
    } catch (const platform::RuntimeError& error) {
        parseError = error.number;
    }

    try {
        mdlLauncher::Main();
        Check(parseError == 0);
    } catch (const platform::RuntimeError& error) {
        Check(error.number == parseError && (error.number == 5 || error.number == 9));
        Check(fake::State().starts.empty() && fake::State().messages.empty());
        return 0;
    }

    const auto& state = fake::State();
    Check(state.messages.size() + state.starts.size() == 1);
    if (link.empty() || !(expected.UseVersion124 ? choice & 2 : choice & 1)) {
        Check(state.messages.size() == 1 && state.messages[0].title == mdlLauncher::messages::kErrorTitle);
        return 0;
    }
    // Each refusal the README names, and only those: a host read as an
    // option, a control character, a text cmd would read, a line too long
    // to run (in UTF-16 units).
    bool refused = testlinks::EveryRouteRefuses(expected);
    for (const std::wstring* member : {&expected.Host, &expected.Port, &expected.Password}) {
        refused = refused || (throughCmd && !platform::IsSimpleLinkText(*member));
    }
    const std::size_t length = platform::Utf16Length(path) + (platform::QuotesMayBeAdded(path) ? 2 : 0) + 10 +
                               platform::Utf16Length(platform::QuoteArgument(expected.Host + L":" + expected.Port)) +
                               1 + platform::Utf16Length(platform::QuoteArgument(L"-password=" + expected.Password));
    refused = refused || length > (throughCmd ? platform::kCmdMaxLineLength : platform::kWindowsMaxLineLength);
    if (refused) {
        Check(state.messages.size() == 1 && state.messages[0].prompt == testlinks::kRefusedPrompt);
        return 0;
    }
    Check(state.starts.size() == 1);
    Check(testlinks::TheStartCarriesExactlyTheLinksTexts(state.starts[0].game.text, state.starts[0].arguments, path,
                                                         expected));
    Check(testlinks::TheGameGetsExactlyTheLinksTexts(platform::SplitCommandLine, path, expected,
                                                     state.starts[0].commandLine));
    return 0;
}
