// POSIX only: the contract's services on a POSIX system. This file only
// joins the rooms that do the work: the settings source (settings.ini or a
// Wine prefix, and the prefix managers), the program search and spawning,
// the dialogs.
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
#include "platform/posix/ProgramFacts.h"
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

// The probe of a route that posix_spawn starts, through wrappers and Wine;
// `prefix` is the one Wine uses when the command names none (empty: Wine's
// default here).
std::optional<std::wstring> FindUnderWineIn(const std::wstring& name, const std::wstring& named,
                                            const std::wstring& prefix) {
    return FindUnderWine(name, named.empty() ? prefix : named);
}

bool SpawnPassesLinkWordsOn(const std::wstring& command, const std::wstring& prefix) {
    const auto find = [&](const std::wstring& name, const std::wstring& named) {
        return FindUnderWineIn(name, named, prefix);
    };
    const auto facts = [&](const std::wstring& file, const std::wstring& named) {
        return FactsUnderWine(file, named.empty() ? prefix : named);
    };
    return PassesLinkWordsOn(command, {LinkRouteProbe::Start::kSpawn, FindPosixFile, HostProgramFacts, find, facts});
}

// A stored Windows command that a runner known to pass an argument list on
// (a manager's Wine, umu-run, Proton) is given, in this prefix.
bool GamePassesLinkWordsOn(const std::wstring& stored, const std::string& prefix) {
    const auto find = [&](const std::wstring& name) { return FindFileIn(prefix, name); };
    const auto facts = [&](const std::wstring& name) {
        return FactsUnderWine(FromUtf8(UnixPathIn(prefix, name)), FromUtf8(prefix));
    };
    return PassesLinkWordsOn(stored,
                             {LinkRouteProbe::Start::kArgumentList, find, facts, FindUnderWine, FactsUnderWine});
}

// The game on this system: leading NAME=value words as its environment, then
// the stored command's program as the resolver finds it here, its own
// arguments, then the line's.
void StartHere(const GameStart& start, const std::wstring& stored, const std::wstring& rest) {
    std::wstring command;
    EnvironmentPairs variables;
    for (const auto& [name, value] : LeadingEnvironment(stored, command)) {
        variables.emplace_back(ToUtf8(name), ToUtf8(value));
    }
    const StoredProgram program = ResolveStoredCommand(command, FindPosixFile);
    if (!program.Found()) RaiseNotFound(program, false, command);
    // A program that may not be run gets nothing: its start says why.
    if (IsRunnable(ToUtf8(program.file))) {
        RequireSafeForRoute(SpawnPassesLinkWordsOn(stored, L""), start.linkTexts, start.commandLine,
                            start.storedLength);
    }
    std::vector<std::string> arguments = Utf8Arguments(ArgumentsOf(program.arguments + rest));
    arguments.insert(arguments.begin(), ToUtf8(program.written));
    StartDetached(ToUtf8(program.file), arguments, EnvironmentWith(variables), program.runner);
}

[[noreturn]] void RaiseUnusable(const std::string& what) {
    throw RuntimeError{kInvalidArgument, FromUtf8(what)};
}

// The manager's runner is never replaced by another Wine: that would update
// the prefix and lose the manager's settings.
void RequireRunner(const PrefixCandidate& candidate, const std::string& runner) {
    if (runner.empty() || FindProgramFile(runner)) return;
    RaiseUnusable("Wine prefix " + candidate.prefix + ": its runner " + runner + " is gone (" +
                  candidate.launch.manager + ")");
}

// A program found on PATH that a launch needs, or a message naming it and
// the prefix.
std::string RequireOnPath(const std::string& name, const PrefixCandidate& candidate) {
    const std::optional<std::string> file = FindProgramFile(name);
    if (!file) {
        RaiseUnusable(name + ": command not found, needed for the Wine prefix " + candidate.prefix + " (" +
                      candidate.launch.manager + ")");
    }
    return *file;
}

// A game from a Wine prefix, started as the prefix's manager starts it
// (plain Wine when none records it): the Windows program path as the
// resolver finds it in the prefix (Wine maps it itself), the stored
// command's own arguments, then the line's.
void StartFromPrefix(const GameStart& start, const SettingsSource& source, const SourcePrefix& prefix,
                     const std::wstring& stored, const std::wstring& rest) {
    const PrefixCandidate& candidate = prefix.candidate;
    const StoredProgram game =
        ResolveStoredCommand(stored, [&](const std::wstring& name) { return FindFileIn(candidate.prefix, name); });
    if (!game.Found()) RaiseError(kFileNotFound);
    const std::wstring prefixFolder = FromUtf8(candidate.prefix);
    std::vector<std::wstring> windowsArguments = ArgumentsOf(game.arguments + rest);
    windowsArguments.insert(windowsArguments.begin(), game.file);
    // Wine builds the game's line again from these; it must still fit.
    if (Utf16Length(WineCommandLine(windowsArguments)) > kWindowsMaxLineLength) RaiseError(kInvalidArgument);
    const std::vector<std::string> gameArguments = Utf8Arguments(windowsArguments);

    // An explicit wine= overrides every manager; an empty or blank one
    // (quoted or not) is no runner at all.
    const std::vector<std::wstring> runnerWords = SplitCommandLine(source.runner);
    const bool explicitRunner = !runnerWords.empty() && !runnerWords[0].empty();
    PrefixLaunch launch = explicitRunner ? PrefixLaunch{} : candidate.launch;
    if (!launch.arch.empty() && !prefix.arch.empty() && launch.arch != prefix.arch) {
        RaiseUnusable("Wine prefix " + candidate.prefix + " is " + prefix.arch + ", but " + launch.manager + " says " +
                      launch.arch);
    }
    EnvironmentPairs environment = launch.environment;
    std::vector<std::string> arguments;
    std::string program;
    switch (launch.kind) {
        case PrefixLaunch::Kind::kWine: {
            RequireRunner(candidate, launch.runner);
            const std::wstring runnerText =
                explicitRunner
                    ? source.runner
                    : (launch.runner.empty() ? std::wstring(L"wine") : QuoteArgument(FromUtf8(launch.runner)));
            const StoredProgram runner = ResolveStoredCommand(runnerText, FindPosixFile);
            if (!runner.Found()) RaiseNotFound(runner, true, runnerText);
            // A manager's Wine binary hands the game an argument list; a
            // runner of settings.ini's is a chain of its own, the game after it.
            if (IsRunnable(ToUtf8(runner.file))) {
                const bool passesOn =
                    explicitRunner || launch.runner.empty()
                        ? SpawnPassesLinkWordsOn(runnerText + L" " + QuoteArgument(game.file), prefixFolder)
                        : GamePassesLinkWordsOn(stored, candidate.prefix);
                RequireSafeForRoute(passesOn, start.linkTexts, start.commandLine, start.storedLength);
            }
            program = ToUtf8(runner.file);
            arguments = Utf8Arguments(ArgumentsOf(runner.arguments));
            arguments.insert(arguments.begin(), ToUtf8(runner.written));
            arguments.insert(arguments.end(), gameArguments.begin(), gameArguments.end());
            environment.insert(environment.begin(), {"WINEPREFIX", candidate.prefix});
            break;
        }
        case PrefixLaunch::Kind::kBottles: {
            // bottles-cli applies the bottle's own settings. Up to 64.1 it
            // joins the words with blanks and runs them through a shell
            // (bottles/frontend/cli/cli.py, bottles/backend/wine/winecommand.py);
            // 65.0 quotes each; a bottle with gamescope writes them into a
            // script unquoted. Which one is installed cannot be told.
            RequireRunner(candidate, launch.runner);
            program = RequireOnPath(launch.flatpak ? "flatpak" : "bottles-cli", candidate);
            RequireSafeForRoute(false, start.linkTexts, start.commandLine, start.storedLength);
            arguments = launch.flatpak ? std::vector<std::string>{"flatpak", "run", "--command=bottles-cli",
                                                                  "com.usebottles.bottles"}
                                       : std::vector<std::string>{"bottles-cli"};
            arguments.insert(arguments.end(), {"run", "-b", launch.bottle, "-e", gameArguments[0], "--"});
            arguments.insert(arguments.end(), gameArguments.begin() + 1, gameArguments.end());
            environment.emplace_back("WINEPREFIX", "");
            break;
        }
        case PrefixLaunch::Kind::kProton: {
            // umu-run and Proton's own script hand an argument list to Wine.
            RequireSafeForRoute(GamePassesLinkWordsOn(stored, candidate.prefix), start.linkTexts, start.commandLine,
                                start.storedLength);
            // Never one that umu-run would fetch in its place.
            if (launch.runner.empty() || !FindProgramFile(launch.runner + "/proton")) {
                RaiseUnusable("Wine prefix " + candidate.prefix + ": its Proton " +
                              (launch.runner.empty() ? std::string("(not recorded)") : launch.runner) + " is gone (" +
                              launch.manager + ")");
            }
            if (const std::optional<std::string> umu = FindProgramFile("umu-run")) {
                program = *umu;
                arguments = {"umu-run"};
                environment.insert(
                    environment.end(),
                    {{"WINEPREFIX", launch.compatData}, {"PROTONPATH", launch.runner}, {"GAMEID", launch.gameId}});
            } else {
                program = launch.runner + "/proton";
                arguments = {program, "run"};
                environment.insert(environment.end(), {{"STEAM_COMPAT_DATA_PATH", launch.compatData},
                                                       {"STEAM_COMPAT_CLIENT_INSTALL_PATH", launch.steamRoot},
                                                       {"WINEPREFIX", ""}});
            }
            arguments.insert(arguments.end(), gameArguments.begin(), gameArguments.end());
            break;
        }
    }
    environment.insert(environment.end(), source.environment.begin(), source.environment.end());
    // The game's environment names its prefix; ours is left as it is.
    StartDetached(program, arguments, EnvironmentWith(environment), true);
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
        case SettingsSource::Kind::kPrefix: return PrefixSetting(source, key).value_or(defaultText);
        // Installed as far as we can tell: the start says why it cannot.
        case SettingsSource::Kind::kUnusable: return std::wstring();
        case SettingsSource::Kind::kNowhere: break;
    }
    return defaultText;
}

void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title) {
    ShowBox(prompt, style == kMbIconInformation ? BoxKind::kInformation : BoxKind::kPlain, title);
}

void StartProcess(const GameStart& start, int /*windowStyle: no meaning here*/) {
    const std::size_t length = std::min(start.storedLength, start.commandLine.size());
    const std::wstring stored = start.commandLine.substr(0, length), rest = start.commandLine.substr(length);
    const SettingsSource& source = RunSource();
    switch (source.kind) {
        case SettingsSource::Kind::kUnusable: throw RuntimeError{kInvalidArgument, source.problem};
        case SettingsSource::Kind::kPrefix:
            return StartFromPrefix(start, source, PrefixOf(source, start.settingKey), stored, rest);
        default: return StartHere(start, stored, rest);
    }
}

void ShowUnhandledReport(const RuntimeError& error) {
    ShowBox(FormatUnhandledReport(error), BoxKind::kError, kApplicationTitle);
}

}  // namespace platform
