#pragma once

#include "console/Console.h"
#include "results/Scores.h"

namespace keldoran {

// Times the script of scratch directories, files and interpreter commands on the current drive;
// stores the disk score and its timing and leaves the current directory at the root.
void DiskTest(Console& console, RunMode mode, Scores& scores, Timings& timings);

}  // namespace keldoran
