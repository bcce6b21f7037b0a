#pragma once

#include <string_view>

#include "console/Console.h"
#include "results/Scores.h"

namespace keldoran {

// Ends a single-test run on the one-line score screen of its mode.
[[noreturn]] void showSingleScore(Console& console, RunMode mode, const Scores& scores);

// Ends a full run on the results chart with its advice; the run has stored its overall score.
[[noreturn]] void finishFullRun(Console& console, const Scores& scores, std::string_view advice);

}  // namespace keldoran
