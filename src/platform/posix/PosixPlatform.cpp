// POSIX only: the contract's services on a POSIX system. This file only
// joins the rooms that do the work: the settings source (settings.ini or a
// Wine prefix), the prefix managers' launch recipes, the link-safety probes,
// the program search and spawning, the dialogs.
#include "platform/posix/PosixPlatform.h"

#include <cstring>
#include <optional>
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

// The program's own arguments, split from its stored words by Windows'
// rules, then the game's as they are: a stored quote left open takes none
// of them.
std::vector<std::wstring> ProgramArguments(const std::wstring& first, const StoredProgram& program,
                                           const std::vector<std::wstring>& gameArguments) {
    std::vector<std::wstring> arguments = ArgumentsOf(program.arguments);
    arguments.insert(arguments.begin(), first);
    arguments.insert(arguments.end(), gameArguments.begin(), gameArguments.end());
    return arguments;
}

// The game on this system: leading NAME=value words as its environment, then
// the program its setting resolved to, its own arguments, then the game's.
StartPlan PlanHere(const GameStart& start) {
    const StoredSetting& game = start.game;
    StartPlan plan;
    std::wstring command;
    for (const auto& [name, value] : LeadingEnvironment(game.text, command)) {
        plan.environment.emplace_back(ToUtf8(name), ToUtf8(value));
    }
    const StoredProgram& program = game.program;
    if (!program.Found()) RaiseProgramNotFound(program, false, command);
    plan.program = ToUtf8(program.file);
    // A program that may not be run gets nothing: its start says why.
    plan.runnable = IsRunnable(plan.program);
    std::wstring why;
    plan.passesLinkWordsOn = plan.runnable && SpawnPassesLinkWordsOn(game.text, program, L"", &why);
    plan.whyOnlySimpleTexts = ToUtf8(why);
    plan.arguments = Utf8Arguments(ProgramArguments(program.written, program, start.arguments));
    plan.throughRunner = program.runner;
    return plan;
}

// A game from a Wine prefix, started as the prefix's manager starts it
// (plain Wine when none records it, or settings.ini's runner): the Windows
// program path its setting resolved to in the prefix (Wine maps it
// itself), the stored command's own arguments, then the game's.
StartPlan PlanFromPrefix(const GameStart& start, const SettingsSource& source) {
    const StoredSetting& game = start.game;
    const std::size_t at = game.origin.prefixIndex;
    // The prefixes changed between the read and the start: not the one read.
    if (at >= source.prefixes.size() || FromUtf8(source.prefixes[at].candidate.prefix) != game.origin.prefix) {
        RaiseError(kFileNotFound);
    }
    const SourcePrefix& prefix = source.prefixes[at];
    const PrefixCandidate& candidate = prefix.candidate;
    if (!game.program.Found()) RaiseError(kFileNotFound);
    const std::vector<std::wstring> windowsArguments =
        ProgramArguments(game.program.file, game.program, start.arguments);
    // Wine builds the game's line again from these; it must still fit.
    if (Utf16Length(WineCommandLine(windowsArguments)) > kWindowsMaxLineLength) RaiseError(messages::kLineTooLong);

    // An explicit wine= overrides every manager; an empty or blank one
    // (quoted or not) is no runner at all.
    const std::vector<std::wstring> runnerWords = SplitCommandLine(source.runner);
    const bool explicitRunner = !runnerWords.empty() && !runnerWords[0].empty();
    LaunchRecipe recipe = RecipeFor(candidate, prefix.arch, explicitRunner ? source.runner : std::wstring(),
                                    Utf8Arguments(windowsArguments), game);
    StartPlan plan;
    plan.program = std::move(recipe.program);
    plan.arguments = std::move(recipe.arguments);
    plan.environment = std::move(recipe.environment);
    plan.environment.insert(plan.environment.end(), source.environment.begin(), source.environment.end());
    // The game's environment names its prefix; ours is left as it is.
    plan.throughRunner = true;
    // A runner that may not be run gets nothing, as on the plain route.
    plan.runnable = IsRunnable(plan.program);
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
        case SettingsSource::Kind::kPrefix: {
            const std::optional<PrefixValue> found = PrefixSetting(source, key, false);
            return found ? found->text : defaultText;
        }
        // Installed as far as we can tell: the start says why it cannot.
        case SettingsSource::Kind::kUnusable: return std::wstring();
        case SettingsSource::Kind::kNowhere: break;
    }
    return defaultText;
}

StoredSetting StoredCommandHere(const std::wstring& key, const std::wstring& text) {
    StoredSetting setting;
    setting.key = key;
    setting.origin.kind = SettingOrigin::Kind::kSettingsFile;
    setting.present = true;
    setting.text = text;
    std::wstring command;
    LeadingEnvironment(text, command);
    setting.program = ResolveStoredCommand(command, FindPosixFile);
    return setting;
}

StoredSetting ReadStoredCommand(const std::wstring& application, const std::wstring& section, const std::wstring& key) {
    const SettingsSource& source = SourceFor(application, section);
    StoredSetting setting;
    std::wstring value;
    switch (source.kind) {
        case SettingsSource::Kind::kIni: {
            const bool present = FindIniValue(source.iniText, section, key, value);
            setting = StoredCommandHere(key, value);
            setting.present = present;
            setting.origin.file = FromUtf8(SettingsFilePath(application));
            break;
        }
        case SettingsSource::Kind::kPrefix: {
            setting.key = key;
            setting.origin.kind = SettingOrigin::Kind::kPrefix;
            std::optional<PrefixValue> found = PrefixSetting(source, key, true);
            const SourcePrefix& prefix = source.prefixes[found ? found->prefix : 0];
            setting.origin.prefixIndex = found ? found->prefix : 0;
            setting.origin.prefix = FromUtf8(prefix.candidate.prefix);
            setting.origin.file = setting.origin.prefix + L"/user.reg";
            setting.origin.manager = FromUtf8(ManagerName(prefix.candidate));
            setting.origin.recorded = FromUtf8(RecordedBy(prefix.candidate));
            if (!found) break;
            setting.present = true;
            setting.text = std::move(found->text);
            setting.program = std::move(found->program);
            break;
        }
        case SettingsSource::Kind::kUnusable:
            // Installed as far as we can tell: the start says why it cannot.
            setting.key = key;
            setting.present = true;
            setting.origin.kind = SettingOrigin::Kind::kUnusable;
            setting.origin.problem = source.problem;
            break;
        case SettingsSource::Kind::kNowhere: setting.key = key; break;
    }
    setting.origin.application = application;
    setting.origin.section = section;
    return setting;
}

void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title) {
    ShowBox(prompt, style == kMbIconInformation ? BoxKind::kInformation : BoxKind::kPlain, title);
}

StartPlan PlanStart(const GameStart& start) {
    const SettingOrigin& origin = start.game.origin;
    switch (origin.kind) {
        case SettingOrigin::Kind::kUnusable: throw origin.problem;
        case SettingOrigin::Kind::kPrefix: return PlanFromPrefix(start, SourceFor(origin.application, origin.section));
        default: return PlanHere(start);
    }
}

void StartProcess(const GameStart& start, int /*windowStyle: no meaning here*/) {
    const StartPlan plan = PlanStart(start);
    if (plan.runnable) RequireSafeForRoute(plan.passesLinkWordsOn, start.linkTexts, start.game.text, start.arguments);
    StartDetached(plan.program, plan.arguments, EnvironmentWith(plan.environment), plan.throughRunner);
}

void ShowUnhandledReport(const RuntimeError& error) {
    ShowBox(FormatUnhandledReport(error), BoxKind::kError, kApplicationTitle);
}

}  // namespace platform
