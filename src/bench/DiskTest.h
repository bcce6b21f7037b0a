#pragma once

#include "bench/MeasurementRule.h"
#include "bench/TestResult.h"
#include "console/Console.h"

namespace keldoran {

// Times the script of scratch directories, files and interpreter commands on the current drive and
// leaves the current directory at the root; on the precise clock the frame and script run again
// until the minimum time is measured.
TestResult runDiskTest(Console& console, const MeasurementRule& rule);

}  // namespace keldoran
