#pragma once

#include <string_view>

#include "console/Console.h"
#include "results/Scores.h"

namespace keldoran {

// The last screen of a full run: the overall speed beside five reference computers, the three
// scores and the run's one line of advice; it waits for a key, then returns with the chart still
// shown.
void showResultsChart(Console& console, const Scores& scores, std::string_view advice);

}  // namespace keldoran
