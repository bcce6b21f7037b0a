#pragma once

#include "base/RunMode.h"
#include "bench/MeasurementRule.h"
#include "bench/TestResult.h"
#include "console/Console.h"

namespace keldoran {

// Reads at most one pending key; on Escape it shows the abort screen and ends the program.
void pollAbortKey(Console& console);
// The abort screen, "*** Testing Aborted By User ***", then the end of the program.
[[noreturn]] void showAbortScreen(Console& console);

// Times 7,296 passes of the floating-point workload on the processor frame; on the precise clock
// the frame and passes run again until the minimum time is measured.
TestResult ProcessorTest(Console& console, RunMode mode, const MeasurementRule& rule = {});

}  // namespace keldoran
