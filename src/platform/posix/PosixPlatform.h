// POSIX only: what the POSIX services add beyond the contract, for its entry
// point and its tests. argv and files are UTF-8, converted at this edge.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/Utf8.h"

namespace platform {

// Kept for ArgumentText; the link is wiped from argv at once.
void SetArguments(int argc, char** argv);

// What a start runs, worked out before anything runs: the program, its
// arguments (argv[0] first), the variables set for it, whether the route
// hands a link's words to the game unchanged (the link-safety rule), and
// whether the rule applies at all (a program that may not be run gets no
// text: its start says why). Raises what the start would raise before
// spawning, apart from the rule itself.
struct StartPlan {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    bool throughRunner = false;  // a runner (Wine, a manager's tool) between us and the game
    bool ruleApplies = true;
    bool passesLinkWordsOn = false;
    std::string whyOnlySimpleTexts;  // when it does not: the link of the chain not known to
};
StartPlan PlanStart(const GameStart& start);

}  // namespace platform
