// POSIX only: what the POSIX services add beyond the contract, for its entry
// point and its tests. argv and files are UTF-8, converted at this edge.
#pragma once

#include "platform/Utf8.h"

namespace platform {

// Kept for ArgumentText; the link is wiped from argv at once.
void SetArguments(int argc, char** argv);

}  // namespace platform
