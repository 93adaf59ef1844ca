// POSIX only: the contract's services on a POSIX system. This file only
// joins the rooms that do the work: the settings source (settings.ini or a
// Wine prefix), the program search and spawning, the dialogs.
#include "platform/posix/PosixPlatform.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/Program.h"
#include "platform/StoredCommand.h"
#include "platform/WindowsCommandLine.h"
#include "platform/posix/Dialogs.h"
#include "platform/posix/SettingsFile.h"
#include "platform/posix/SettingsSource.h"
#include "platform/posix/Spawn.h"
#include "platform/posix/WinePrefix.h"

namespace platform {

namespace {

// The argument text, taken out of argv at start-up.
std::string g_argumentText;

std::vector<std::string> Utf8Arguments(const std::vector<std::wstring>& arguments) {
    std::vector<std::string> bytes;
    bytes.reserve(arguments.size());
    for (const std::wstring& argument : arguments) bytes.push_back(ToUtf8(argument));
    return bytes;
}

// The arguments of a Windows command line's tail (what follows a program).
std::vector<std::wstring> ArgumentsOf(const std::wstring& tail) {
    std::vector<std::wstring> arguments = SplitCommandLine(L"x " + tail);
    arguments.erase(arguments.begin());
    return arguments;
}

// A program that the resolver did not find. One bare word is the game, as
// on Windows; a bare first word with more after it is a runner (`wine …`),
// and so is every Wine command: those are named.
[[noreturn]] void RaiseNotFound(const StoredProgram& program, bool runner, const std::wstring& stored) {
    if (runner || program.runner) {
        // An unquoted path with a blank that is there, but no program,
        // is named whole.
        struct stat info {};
        const bool whole = !program.quoted && stat(ToUtf8(stored).c_str(), &info) == 0;
        RaiseCannotRun(ToUtf8(whole ? stored : program.written));
    }
    // The game's own name: there, but no file to run (a folder), as Windows
    // says it; or gone.
    struct stat info {};
    if (!program.written.empty() && stat(ToUtf8(program.written).c_str(), &info) == 0) RaiseError(kPermissionDenied);
    RaiseError(kFileNotFound);
}

// The game on this system: the stored command's program as the resolver
// finds it here, its own arguments, then the line's.
void StartHere(const std::wstring& stored, const std::wstring& rest) {
    const StoredProgram program = ResolveStoredCommand(stored, FindPosixFile);
    if (!program.Found()) RaiseNotFound(program, false, stored);
    std::vector<std::string> arguments = Utf8Arguments(ArgumentsOf(program.arguments + rest));
    arguments.insert(arguments.begin(), ToUtf8(program.written));
    StartDetached(ToUtf8(program.file), arguments, EnvironmentWith("", ""), program.runner);
}

// A game from a Wine prefix: the Wine command, the Windows program path as
// the resolver finds it in the prefix (Wine maps it itself), the stored
// command's own arguments, then the line's.
void StartFromPrefix(const SettingsSource& source, const std::wstring& stored, const std::wstring& rest) {
    const StoredProgram game =
        ResolveStoredCommand(stored, [&](const std::wstring& name) { return FindFileIn(source.prefix, name); });
    if (!game.Found()) RaiseError(kFileNotFound);
    // An empty or blank wine= (quoted or not) is the default runner.
    const std::vector<std::wstring> runnerWords = SplitCommandLine(source.runner);
    const std::wstring runnerText = runnerWords.empty() || runnerWords[0].empty() ? L"wine" : source.runner;
    const StoredProgram runner = ResolveStoredCommand(runnerText, FindPosixFile);
    if (!runner.Found()) RaiseNotFound(runner, true, runnerText);
    std::vector<std::wstring> windowsArguments = ArgumentsOf(game.arguments + rest);
    windowsArguments.insert(windowsArguments.begin(), game.file);
    // Wine builds the game's line again from these; it must still fit.
    if (Utf16Length(WineCommandLine(windowsArguments)) > kWindowsMaxLineLength) RaiseError(kInvalidArgument);
    std::vector<std::string> arguments = Utf8Arguments(ArgumentsOf(runner.arguments));
    arguments.insert(arguments.begin(), ToUtf8(runner.written));
    for (std::string& argument : Utf8Arguments(windowsArguments)) arguments.push_back(std::move(argument));
    // The game's environment names its prefix; ours is left as it is.
    StartDetached(ToUtf8(runner.file), arguments, EnvironmentWith("WINEPREFIX", source.prefix), true);
}

}  // namespace

void SetArguments(int argc, char** argv) {
    g_argumentText.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) g_argumentText += ' ';
        g_argumentText += argv[i];
        // The process list shows argv to every local user, and a link may
        // hold a password: no copy of it stays there while a dialog is open.
        std::memset(argv[i], 0, std::strlen(argv[i]));
    }
}

std::wstring ArgumentText() {
    return FromUtf8(g_argumentText);
}

std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText) {
    const SettingsSource& source = SourceFor(application, section);
    std::wstring value;
    switch (source.kind) {
        case SettingsSource::Kind::kIni: return FindIniValue(source.iniText, section, key, value) ? value : defaultText;
        case SettingsSource::Kind::kPrefix: {
            const RegistryValue* stored = FindRegistryValue(source.values, key);
            if (stored == nullptr || stored->type == RegistryType::kOther) return defaultText;
            return PrefixValueText(source, *stored);
        }
        // Installed as far as we can tell: the start says why it cannot.
        case SettingsSource::Kind::kUnusable: return std::wstring();
        case SettingsSource::Kind::kNowhere: break;
    }
    return defaultText;
}

void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title) {
    ShowBox(prompt, style == kMbIconInformation ? BoxKind::kInformation : BoxKind::kPlain, title);
}

void StartProcess(const std::wstring& commandLine, int /*windowStyle: no meaning here*/, std::size_t storedLength) {
    const std::size_t length = std::min(storedLength, commandLine.size());
    const std::wstring stored = commandLine.substr(0, length), rest = commandLine.substr(length);
    const SettingsSource& source = RunSource();
    switch (source.kind) {
        case SettingsSource::Kind::kUnusable: throw RuntimeError{kInvalidArgument, source.problem};
        case SettingsSource::Kind::kPrefix: return StartFromPrefix(source, stored, rest);
        default: return StartHere(stored, rest);
    }
}

void ShowUnhandledReport(const RuntimeError& error) {
    ShowBox(FormatUnhandledReport(error), BoxKind::kError, kApplicationTitle);
}

}  // namespace platform
