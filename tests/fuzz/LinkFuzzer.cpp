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
#include "fake/FakePlatform.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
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
    const std::wstring paths[] = {L"C:\\Games\\VO4\\vo4.exe",
                                  L"C:\\Program Files\\VO4\\vo4.exe",
                                  L"\"C:\\Program Files\\VO4\\vo4.exe\"",
                                  L"/opt/vo4/vo4",
                                  L"C:\\Games\\VO4\\start-vo4.bat",
                                  L"\"C:\\Games\\VO4 1.24\\Start.CMD\" -windowed",
                                  L"cmd.exe /c C:\\Games\\vo4.exe",
                                  L"C:\\Games\\VO4 1.24\\vo4.exe -windowed"};
    const std::wstring path = paths[(choice >> 2) & 7];
    const bool throughCmd = ((choice >> 2) & 7) >= 4 && ((choice >> 2) & 7) <= 6;
    fake::Reset();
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
        Check(state.messages.size() == 1 && state.messages[0].title == L"VO4 Launcher - Error");
        return 0;
    }
    // Each refusal the README names, and only those: a host read as an
    // option, a NUL, a text cmd would read, a line too long to run.
    const std::wstring nul(1, L'\0');
    const std::wstring texts[] = {expected.Host, expected.Port, expected.Password};
    bool refused = !expected.Host.empty() && expected.Host[0] == L'-';
    for (const std::wstring& t : texts) {
        refused = refused || platform::Contains(t, nul) || (throughCmd && !platform::IsPlainForCmd(t));
    }
    const std::size_t length = path.size() + (platform::StartMayQuote(path) ? 2 : 0) + 10 +
                               platform::QuoteArgument(expected.Host + L":" + expected.Port).size() + 1 +
                               platform::QuoteArgument(L"-password=" + expected.Password).size();
    refused = refused || length > (throughCmd ? platform::kCmdMaxLineLength : platform::kWindowsMaxLineLength);
    if (refused) {
        Check(state.messages.size() == 1 && state.messages[0].prompt.rfind(L"Run-Time Error5\r\n", 0) == 0);
        return 0;
    }
    Check(state.starts.size() == 1);
    Check(testlinks::TheGameGetsExactlyTheLinksTexts(platform::SplitCommandLine, path, expected,
                                                     state.starts[0].commandLine));
    return 0;
}
