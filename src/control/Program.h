#pragma once

#include "console/Console.h"
#include "control/ProgramOptions.h"
#include "control/ProgramRecord.h"

namespace keldoran {

// Arms the fatal-error trap, reads the option word and runs what it asks for. Never returns:
// every path ends through endProgram.
[[noreturn]] void runKeldoran(Console& console, ProgramRecord& record,
                              const ProgramOptions& options = {});

}  // namespace keldoran
