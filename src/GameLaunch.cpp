#include "Messages.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/PlatformMessages.h"
#include "platform/StoredCommand.h"
#include "platform/Text.h"
#include "platform/WindowsCommandLine.h"

namespace mdlLauncher {

namespace {
// Shown normally, with the focus.
constexpr int kNormalFocus = 1;
}  // namespace

std::vector<std::wstring> GameArguments(const std::wstring& gamePath, const std::wstring& host,
                                        const std::wstring& port, const std::wstring& password) {
    // Any web page can hand over a link: a host such as "-exec" must not
    // become one of the game's options, and blanks or quotes in the link must
    // not add arguments of their own.
    if (!host.empty() && host.front() == L'-') platform::RaiseError(messages::kHostReadsAsOption);
    // A decoded %00 would end the line wherever a program reads it, and no
    // link that a browser sends holds another control character: one that
    // decoding gave is refused with it. So is a format character: a bidi
    // control or a zero-width one would make the host the game gets read as
    // another wherever it is shown; so would any character that may show
    // nothing in the host and port, which the game gets as one word (a
    // password may well hold an emoji's variation selector).
    for (const std::wstring* text : {&host, &port}) {
        if (platform::HoldsInvisibleCharacter(*text)) platform::RaiseError(messages::kControlCharacter);
    }
    if (platform::HoldsControlOrFormatCharacter(password)) platform::RaiseError(messages::kControlCharacter);
    std::vector<std::wstring> arguments = {L"-connect", host + L":" + port, L"-password=" + password};
    // Refused rather than cut short, password and all. The game's line is a
    // Windows command line on every build (on POSIX it may well reach Wine),
    // so Windows' limit holds everywhere, counted as Windows counts it.
    if (platform::GameLineLength(gamePath, arguments) > platform::kWindowsMaxLineLength) {
        platform::RaiseError(platform::messages::kLineTooLong);
    }
    return arguments;
}

std::wstring BuildGameCommandLine(const std::wstring& gamePath, const std::wstring& host, const std::wstring& port,
                                  const std::wstring& password) {
    // The stored path is the installer's and goes in unchanged.
    return gamePath + platform::JoinArguments(GameArguments(gamePath, host, port, password));
}

void LaunchGame(const std::wstring& host, const std::wstring& port, const bool& useVersion124,
                const std::wstring& password) {
    LaunchGame(host, port, useVersion124 ? kVersion124 : kVersion123, password);
}

void LaunchGame(const std::wstring& host, const std::wstring& port, const GameVersion& version,
                const std::wstring& password) {
    platform::RuntimeError failure{};
    try {
        const std::wstring versionKey(version.key);
        // The installed other version, if any, is not used in its place.
        if (!*version.have) {
            platform::ShowMessage(messages::NoSuchVersion(std::wstring(version.name)), platform::kMbIconInformation,
                                  messages::kErrorTitle);
            return;
        }
        // Read once, resolved where it was found, and carried so to the start.
        platform::GameStart start{LookUpGame(versionKey), {}, {host, port, password}};
        start.arguments = GameArguments(start.game.text, host, port, password);
        // Which texts a route may carry is the start's to say: only it knows
        // what the stored command's programs are.
        platform::StartProcess(start, kNormalFocus);
        return;
    } catch (...) {
        failure = platform::CurrentError();
    }

    // Outside the try: a failure while reporting goes on to the caller.
    if (failure.number == platform::kFileNotFound) {
        platform::ShowMessage(messages::kGameGone, platform::kMbIconInformation, messages::kErrorTitle);
    } else {
        platform::ShowMessage(messages::RunTimeError(failure), platform::kMbOk);
    }
}

}  // namespace mdlLauncher
