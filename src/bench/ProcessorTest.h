#pragma once

#include "console/Console.h"
#include "results/Scores.h"

namespace keldoran {

// Reads at most one pending key; on Escape it shows the abort screen and ends the program.
void pollAbortKey(Console& console);
// The abort screen, "*** Testing Aborted By User ***", then the end of the program.
[[noreturn]] void showAbortScreen(Console& console);

// Times 7,296 passes of the floating-point workload on the processor frame; stores the cpu score
// and its timing.
void ProcessorTest(Console& console, RunMode mode, Scores& scores, Timings& timings);

}  // namespace keldoran
