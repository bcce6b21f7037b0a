#pragma once

#include <functional>
#include <string>

#include "compare/CompareCommand.h"
#include "compare/CompareOutcome.h"
#include "compare/ReportsTask.h"

namespace keldoran {

// A line to say at once, as each round ends.
using ProgressLine = std::function<void(const std::string& line)>;

// keldoran-compare --run ROUNDS BASE CANDIDATE: both programs in turn, compared by their paired
// rounds, recorded in the history as one comparison. A stop signal that cut the rounds short is
// the outcome's, to end the program by.
CompareOutcome runRoundsTask(const CompareCommand& command, const DriftHistory& history,
                             const ProgressLine& progress);

}  // namespace keldoran
