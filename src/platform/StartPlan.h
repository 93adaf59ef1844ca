// What a port's start of a game runs, worked out before anything runs, in
// the port's own text (UTF-16 on Windows, UTF-8 on POSIX): one shape for the
// click and for each port's check, which asks the same plan.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

template <typename Text>
struct BasicStartPlan {
    // The file started; empty when nothing the stored command names is there.
    Text program;
    // What the program is given, argv[0] first: the stored command's own
    // words, then the game's.
    std::vector<Text> arguments;
    // Variables set for it, beside those it inherits.
    std::vector<std::pair<Text, Text>> environment;
    // It may be started as it is; when not, the start says why, and the
    // link-safety rule is not asked.
    bool runnable = true;
    // A runner (Wine, a manager's tool) is between us and the game.
    bool throughRunner = false;
    // The route hands a link's words to the game unchanged (the link-safety
    // rule); when not, the link of the chain not known to, for a person.
    bool passesLinkWordsOn = false;
    Text whyOnlySimpleTexts;
};

}  // namespace platform
