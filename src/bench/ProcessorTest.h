#pragma once

#include "bench/MeasurementRule.h"
#include "bench/TestResult.h"
#include "console/Console.h"

namespace keldoran {

// Times 7,296 passes of the floating-point workload on the processor frame; on the precise clock
// the frame and passes run again until the minimum time is measured.
TestResult runProcessorTest(Console& console, const MeasurementRule& rule);

}  // namespace keldoran
