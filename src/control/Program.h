#pragma once

#include <cstdint>
#include <optional>

#include "base/ErrorCode.h"
#include "console/Console.h"
#include "results/Scores.h"

namespace keldoran {

// A failure that ended the program, as the fatal-error screen showed it.
struct ProgramFailure {
  ErrorCode code = ErrorCode::IllegalFunctionCall;
  std::int32_t line = 0;
};

// What a run leaves for the report and the summary once the program has ended.
struct ProgramRecord {
  std::optional<RunMode> runMode;
  Scores scores;
  Timings timings;
  bool benchmarkCompleted = false;  // every test of the run stored its score
  std::optional<ProgramFailure> failure;
};

// Arms the fatal-error trap, reads the option word and runs what it asks for. Never returns:
// every path ends through endProgram.
[[noreturn]] void runKeldoran(Console& console, ProgramRecord& record);

}  // namespace keldoran
