#pragma once

#include <optional>

#include "bench/MeasurementRule.h"
#include "control/RunConfiguration.h"

namespace keldoran {

enum class ProgressLine { Hidden, Shown };

// How the program runs the selected benchmark: how often, with what between runs, and how each
// test is timed.
struct ProgramOptions {
  int runs = 1;  // the selected benchmark, repeated; the last run's screens end the program
  ProgressLine progress =
      ProgressLine::Hidden;                  // a line and a second's pause after each earlier run
  MeasurementRule measurement;               // how each test times its work
  std::optional<AutomaticRuns> automatic{};  // in place of the fixed count
};

}  // namespace keldoran
