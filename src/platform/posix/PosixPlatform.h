// POSIX only: what the POSIX services add beyond the contract, for its entry
// point and its tests. argv and files are UTF-8, converted at this edge.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/StartPlan.h"
#include "platform/Utf8.h"

namespace platform {

// Kept for ArgumentText; the link is wiped from argv at once.
void SetArguments(int argc, char** argv);

// What a start runs, in UTF-8 (StartPlan.h). Raises what the start would
// raise before spawning, apart from the link-safety rule itself.
using StartPlan = BasicStartPlan<std::string>;
StartPlan PlanStart(const GameStart& start);

// A stored command's value as settings.ini gives it: its program as this
// system finds it, after the command's leading NAME=value words.
StoredSetting StoredCommandHere(const std::wstring& key, const std::wstring& text);

}  // namespace platform
