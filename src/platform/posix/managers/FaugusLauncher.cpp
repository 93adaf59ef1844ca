// POSIX only: Faugus Launcher: its games in one list ($XDG_DATA_HOME/
// faugus-launcher/games.json, faugus/path_manager.py), each started through
// its own umu-run with the game's prefix, Proton and variables
// (faugus/runner.py build_launch_command and FaugusRun.start_process).
#include <algorithm>

#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/Spawn.h"
#include "platform/posix/managers/ManagerKit.h"

namespace platform {

namespace {

struct FaugusLaunch final : PrefixLaunch {
    std::string umu;                    // its own umu-run
    std::vector<std::string> wrappers;  // the programs it runs umu-run through, in order

    LaunchRecipe Recipe(const LaunchRequest& request) const override;
};

LaunchRecipe FaugusLaunch::Recipe(const LaunchRequest& request) const {
    const PrefixCandidate& candidate = request.candidate;
    if (!IsRunnable(umu)) {
        throw messages::RunnerGone(candidate.prefix, "umu-run", umu, recorded, messages::kFetchUmuRemedy);
    }
    // Programs of the manager's line before umu-run are not known to hand
    // words on unchanged.
    std::wstring why;
    if (!wrappers.empty()) why = messages::kUmuBehindWrappers;
    LaunchRecipe recipe;
    const bool passes = wrappers.empty() && GamePassesOn(request, &why);
    recipe.arguments = wrappers;
    recipe.arguments.push_back(umu);
    recipe.program = wrappers.empty() ? umu : RequireOnPath(wrappers.front(), candidate);
    recipe.environment = environment;
    recipe.environment.insert(recipe.environment.begin(), {"WINEPREFIX", candidate.prefix});
    recipe.arguments.insert(recipe.arguments.end(), request.gameArguments.begin(), request.gameArguments.end());
    SetPassesOn(recipe, passes, why);
    return recipe;
}

// Words as a POSIX shell splits them (Faugus splits its line with Python's
// shlex): blanks apart, '…' as it stands, "…" and bare text with \ escapes.
std::vector<std::string> ShellWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = std::min(text.find('\'', at + 1), text.size());
            word.append(text, at + 1, end - at - 1);
            at = end;
        } else if (c == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                if (text[at] == '\\' && at + 1 < text.size() &&
                    std::string("\\\"$`").find(text[at + 1]) != std::string::npos) {
                    ++at;
                }
                word += text[at];
            }
        } else if (c == '\\' && at + 1 < text.size()) {
            word += text[++at];
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

bool IsVariableAssignment(const std::string& word) {
    const std::size_t equals = word.find('=');
    if (equals == 0 || equals == std::string::npos) return false;
    return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(equals),
                       [](char c) {
                           return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                  (c >= '0' && c <= '9');
                       }) &&
           !(word[0] >= '0' && word[0] <= '9');
}

std::string FaugusShare() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/faugus-launcher";
}

// The system's Proton-CachyOS: the first data folder that has it, else the
// first's (PathManager.system_data).
std::string CachyOsProton() {
    const std::vector<std::string> data = XdgFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (const std::string& folder : data) {
        if (IsFolder(folder + "/steam/compatibilitytools.d/proton-cachyos-slr")) {
            return folder + "/steam/compatibilitytools.d/proton-cachyos-slr/";
        }
    }
    return data.empty() ? std::string() : data.front() + "/steam/compatibilitytools.d/proton-cachyos-slr/";
}

// The game's variables and the programs before umu-run on its line.
template <typename Value>
void FaugusSettings(FaugusLaunch& launch, const std::string& share, const std::string& runner, Value value) {
    EnvironmentPairs& environment = launch.environment;
    environment = {{"PROTON_EAC_RUNTIME", share + "/components/eac"},
                   {"PROTON_BATTLEYE_RUNTIME", share + "/components/be"},
                   {"UMU_USE_STEAM", "1"},
                   {"UMU_CONTAINER_NSENTER", "1"}};
    if (IsTrue(value("sdl_enabled"))) environment.emplace_back("PROTON_PREFER_SDL", "1");
    if (!value("protonfix").empty()) {
        environment.emplace_back("GAMEID", value("protonfix"));
    } else {
        environment.emplace_back("PROTONFIXES_DISABLE", "1");
    }
    if (runner == "Proton-CachyOS (System)") {
        environment.emplace_back("PROTONPATH", CachyOsProton());
    } else if (!runner.empty()) {
        environment.emplace_back("PROTONPATH", runner);
    }
    // Its launch arguments stand before umu-run on its line: variables, then
    // programs that umu-run is started through.
    bool programs = false;
    for (std::string& word : ShellWords(ExpandHome(value("launch_arguments")))) {
        if (!programs && IsVariableAssignment(word)) {
            const std::size_t equals = word.find('=');
            environment.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        } else {
            programs = true;
            launch.wrappers.push_back(std::move(word));
        }
    }
    for (const char* wrapper : {"gamemode", "mangohud"}) {
        const char* program = std::string(wrapper) == "gamemode" ? "gamemoderun" : "mangohud";
        if (!value(wrapper).empty() && !IsFalse(value(wrapper)) && FindProgramFile(program)) {
            launch.wrappers.emplace_back(program);
        }
    }
}

void FindFaugusPrefixes(std::vector<PrefixCandidate>& found) {
    const std::string share = FaugusShare();
    const std::string file = share + "/games.json";
    const FlatValues& games = ReadManagerFile(ReadJsonValues, file);
    for (std::size_t i = 0; i < games.size(); ++i) {
        const std::string game = std::to_string(i) + "/";
        if (games.lower_bound(game) == games.end() || games.lower_bound(game)->first.rfind(game, 0) != 0) break;
        const auto value = [&](const char* key) { return Get(games, game + key); };
        const std::string runner = value("runner");
        // A Linux game, or one Steam starts: no prefix of Faugus' own.
        if (runner == "Linux-Native" || runner == "Steam") continue;
        const std::string prefix = ExpandHome(value("prefix"));
        if (prefix.empty()) continue;
        auto launch = std::make_shared<FaugusLaunch>();
        launch->manager = &kFaugusLauncher;
        launch->recorded = "Faugus Launcher, " + file;
        launch->umu = share + "/umu-run";
        FaugusSettings(*launch, share, runner, value);
        found.push_back({prefix, std::move(launch)});
    }
}

// Its umu and the runtime it fetches beside it.
void AddFaugusWineBuilds(std::vector<std::string>& folders) {
    if (!HomeFolder().empty()) folders.push_back(FaugusShare());
}

}  // namespace

constinit const Manager kFaugusLauncher{"Faugus Launcher", "Faugus Launcher", FindFaugusPrefixes, AddFaugusWineBuilds};

}  // namespace platform
