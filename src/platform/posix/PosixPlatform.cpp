// POSIX only: the contract's services on a POSIX system. This file only
// joins the rooms that do the work: the settings source (settings.ini or a
// Wine prefix), the prefix managers' launch recipes, the link-safety probes,
// the program search and spawning, the dialogs.
#include "platform/posix/PosixPlatform.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/PlatformMessages.h"
#include "platform/Program.h"
#include "platform/StoredCommand.h"
#include "platform/WindowsCommandLine.h"
#include "platform/posix/Dialogs.h"
#include "platform/posix/PrefixManagers.h"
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

// The game on this system: leading NAME=value words as its environment, then
// the stored command's program as the resolver finds it here, its own
// arguments, then the line's.
StartPlan PlanHere(const std::wstring& stored, const std::wstring& rest) {
    StartPlan plan;
    std::wstring command;
    for (const auto& [name, value] : LeadingEnvironment(stored, command)) {
        plan.environment.emplace_back(ToUtf8(name), ToUtf8(value));
    }
    const StoredProgram program = ResolveStoredCommand(command, FindPosixFile);
    if (!program.Found()) RaiseProgramNotFound(program, false, command);
    plan.program = ToUtf8(program.file);
    // A program that may not be run gets nothing: its start says why.
    plan.ruleApplies = IsRunnable(plan.program);
    std::wstring why;
    plan.passesLinkWordsOn = plan.ruleApplies && SpawnPassesLinkWordsOn(stored, program, L"", &why);
    plan.whyOnlySimpleTexts = ToUtf8(why);
    plan.arguments = Utf8Arguments(ArgumentsOf(program.arguments + rest));
    plan.arguments.insert(plan.arguments.begin(), ToUtf8(program.written));
    plan.throughRunner = program.runner;
    return plan;
}

// A game from a Wine prefix, started as the prefix's manager starts it
// (plain Wine when none records it, or settings.ini's runner): the Windows
// program path as the resolver finds it in the prefix (Wine maps it
// itself), the stored command's own arguments, then the line's.
StartPlan PlanFromPrefix(const GameStart& start, const SettingsSource& source, const std::wstring& stored,
                         const std::wstring& rest) {
    // The program its setting resolved to when it was read; resolved here
    // only for a start no setting was read for.
    const StoredProgram* given = nullptr;
    const SourcePrefix& prefix = PrefixOf(source, start.settingKey, &given);
    const PrefixCandidate& candidate = prefix.candidate;
    const StoredProgram game = given != nullptr ? *given : ResolveStoredCommand(stored, [&](const std::wstring& name) {
        return FindFileIn(candidate.prefix, name);
    });
    if (!game.Found()) RaiseError(kFileNotFound);
    std::vector<std::wstring> windowsArguments = ArgumentsOf(game.arguments + rest);
    windowsArguments.insert(windowsArguments.begin(), game.file);
    // Wine builds the game's line again from these; it must still fit.
    if (Utf16Length(WineCommandLine(windowsArguments)) > kWindowsMaxLineLength) RaiseError(messages::kLineTooLong);

    // An explicit wine= overrides every manager; an empty or blank one
    // (quoted or not) is no runner at all.
    const std::vector<std::wstring> runnerWords = SplitCommandLine(source.runner);
    const bool explicitRunner = !runnerWords.empty() && !runnerWords[0].empty();
    LaunchRecipe recipe = RecipeFor(candidate, prefix.arch, explicitRunner ? source.runner : std::wstring(),
                                    Utf8Arguments(windowsArguments), stored);
    StartPlan plan;
    plan.program = std::move(recipe.program);
    plan.arguments = std::move(recipe.arguments);
    plan.environment = std::move(recipe.environment);
    plan.environment.insert(plan.environment.end(), source.environment.begin(), source.environment.end());
    // The game's environment names its prefix; ours is left as it is.
    plan.throughRunner = true;
    plan.passesLinkWordsOn = recipe.passesLinkWordsOn;
    plan.whyOnlySimpleTexts = std::move(recipe.whyOnlySimpleTexts);
    return plan;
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

StartPlan PlanStart(const GameStart& start) {
    const std::size_t length = std::min(start.storedLength, start.commandLine.size());
    const std::wstring stored = start.commandLine.substr(0, length), rest = start.commandLine.substr(length);
    const SettingsSource& source = RunSource();
    switch (source.kind) {
        case SettingsSource::Kind::kUnusable: throw source.problem;
        case SettingsSource::Kind::kPrefix: return PlanFromPrefix(start, source, stored, rest);
        default: return PlanHere(stored, rest);
    }
}

void StartProcess(const GameStart& start, int /*windowStyle: no meaning here*/) {
    const StartPlan plan = PlanStart(start);
    if (plan.ruleApplies) {
        RequireSafeForRoute(plan.passesLinkWordsOn, start.linkTexts, start.commandLine, start.storedLength);
    }
    StartDetached(plan.program, plan.arguments, EnvironmentWith(plan.environment), plan.throughRunner);
}

void ShowUnhandledReport(const RuntimeError& error) {
    ShowBox(FormatUnhandledReport(error), BoxKind::kError, kApplicationTitle);
}

}  // namespace platform
