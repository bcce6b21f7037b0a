#pragma once

#include "console/Console.h"
#include "results/Scores.h"

namespace keldoran {

// Ends a single-test run on the one-line score screen of its mode.
[[noreturn]] void showSingleScore(Console& console, RunMode mode, const Scores& scores);

// Ends a full run: computes the overall score and shows the results chart.
[[noreturn]] void finishFullRun(Console& console, Scores& scores);

}  // namespace keldoran
