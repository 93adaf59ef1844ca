// POSIX only: see Check.h.
#include "platform/posix/Check.h"

#include <nlohmann/json.hpp>

#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/RuntimeError.h"
#include "platform/Utf8.h"
#include "platform/posix/SettingsFile.h"
#include "platform/posix/SettingsSource.h"

namespace platform {

namespace {

// What stands for the link's values in a planned line, and how it is shown.
const std::wstring kHost = L"HOST", kPort = L"PORT", kPassword = L"PASSWORD";

std::string Shown(std::string word) {
    for (const auto& [placeholder, shown] : {std::pair<std::string, std::string>{"HOST:PORT", "<host>:<port>"},
                                             {"-password=PASSWORD", "-password=<password>"}}) {
        for (std::size_t at = word.find(placeholder); at != std::string::npos;
             at = word.find(placeholder, at + shown.size())) {
            word.replace(at, placeholder.size(), shown);
        }
    }
    return word;
}

std::string SourceOf(const SettingsSource& source, const std::wstring& key) {
    switch (source.kind) {
        case SettingsSource::Kind::kIni:
            return "[Settings] of " + SettingsFilePath(L"VO4Launcher");
        case SettingsSource::Kind::kPrefix: {
            const PrefixCandidate& candidate = PrefixOf(source, key).candidate;
            return "the Wine prefix " + candidate.prefix +
                   (candidate.launch.manager.empty() ? std::string() : " (" + candidate.launch.manager + ")");
        }
        case SettingsSource::Kind::kUnusable: return ToUtf8(source.problem);
        case SettingsSource::Kind::kNowhere: break;
    }
    return "nowhere: no settings.ini with [Settings], and no Wine prefix holds the game's key";
}

VersionCheck CheckVersion(const std::wstring& key, bool installed) {
    VersionCheck check;
    check.version = ToUtf8(key);
    check.installed = installed;
    check.source = SourceOf(RunSource(), key);
    if (!installed) {
        check.problem = "not installed: its setting is \"not-available\" or missing";
        return check;
    }
    try {
        const std::wstring stored = mdlLauncher::LookUpGamePath(key);
        check.stored = ToUtf8(stored);
        const std::wstring line = mdlLauncher::BuildGameCommandLine(stored, kHost, kPort, kPassword);
        check.plan = PlanStart({line, key, stored.size(), {kHost, kPort, kPassword}});
        check.wouldStart = check.plan.ruleApplies;
        if (!check.plan.ruleApplies) check.problem = check.plan.program + ": may not be run (not executable)";
    } catch (...) {
        const RuntimeError error = CurrentError();
        check.problem = error.number == kFileNotFound
                            ? "the stored program is not there (" + ToUtf8(error.description) + ")"
                            : "Run-Time Error" + std::to_string(error.number) + ": " + ToUtf8(error.description);
    }
    return check;
}

const char* PasswordsTaken(const StartPlan& plan) {
    return plan.passesLinkWordsOn ? "any" : "simple";
}

}  // namespace

std::vector<VersionCheck> CheckVersions() {
    mdlLauncher::ReadVersionAvailability();
    return {CheckVersion(mdlLauncher::kVersion123, mdlLauncher::HaveVersion123),
            CheckVersion(mdlLauncher::kVersion124, mdlLauncher::HaveVersion124)};
}

std::string CheckText(const std::vector<VersionCheck>& versions) {
    std::string text = "Versions (what a vo4:// link for each would start)\n";
    for (const VersionCheck& check : versions) {
        text += "\n  " + check.version + ": " + (check.wouldStart ? "would start" : "would not start") + "\n";
        text += "    setting from: " + check.source + "\n";
        if (!check.stored.empty()) text += "    stored:       " + check.stored + "\n";
        if (!check.problem.empty()) text += "    why not:      " + check.problem + "\n";
        if (!check.wouldStart) continue;
        text += "    program:      " + check.plan.program + "\n";
        std::string words;
        for (const std::string& word : check.plan.arguments) words += (words.empty() ? "" : " ") + Shown(word);
        text += "    arguments:    " + words + "\n";
        for (const auto& [name, value] : check.plan.environment) text += "    variable:     " + name + "=" + value + "\n";
        text += std::string("    passwords:    ") +
                (check.plan.passesLinkWordsOn ? "any (the route hands the link's texts to the game unchanged)"
                                              : "simple ones only: ASCII letters, digits and . _ - +") +
                "\n";
    }
    return text;
}

std::string CheckJson(const std::vector<VersionCheck>& versions) {
    nlohmann::json list = nlohmann::json::array();
    for (const VersionCheck& check : versions) {
        nlohmann::json entry = {{"version", check.version},  {"installed", check.installed},
                                {"source", check.source},    {"stored", check.stored},
                                {"wouldStart", check.wouldStart}, {"problem", check.problem}};
        if (check.wouldStart) {
            nlohmann::json arguments = nlohmann::json::array(), environment = nlohmann::json::object();
            for (const std::string& word : check.plan.arguments) arguments.push_back(Shown(word));
            for (const auto& [name, value] : check.plan.environment) environment[name] = value;
            entry["program"] = check.plan.program;
            entry["arguments"] = arguments;
            entry["environment"] = environment;
            entry["passwords"] = PasswordsTaken(check.plan);
        }
        list.push_back(entry);
    }
    // Invalid UTF-8 in a path is shown replaced, never a failure.
    return nlohmann::json{{"versions", list}}.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

int CheckStatus(const std::vector<VersionCheck>& versions) {
    for (const VersionCheck& check : versions) {
        if (check.wouldStart) return 0;
    }
    return 1;
}

}  // namespace platform
