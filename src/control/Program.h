#pragma once

#include <optional>

#include "console/Console.h"
#include "results/Scores.h"

namespace keldoran {

// What a run leaves for the report once the program has ended.
struct ProgramRecord {
  std::optional<RunMode> runMode;
  Scores scores;
  Timings timings;
  bool benchmarkCompleted = false;  // every test of the run stored its score
};

// Arms the fatal-error trap, reads the option word and runs what it asks for. Never returns:
// every path ends through endProgram.
[[noreturn]] void runKeldoran(Console& console, ProgramRecord& record);

}  // namespace keldoran
