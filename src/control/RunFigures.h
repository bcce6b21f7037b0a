#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Workload.h"
#include "bench/MeasurementRule.h"
#include "control/ProgramRecord.h"
#include "figures/FigureWarnings.h"
#include "figures/MedianInterval.h"

namespace keldoran {

// How sure one score of the runs is: its interval when there were several, and what speaks
// against it.
struct ScoreFigure {
  std::optional<Workload> workload;  // none for a full run's overall score
  std::vector<double> scores;        // one per run
  std::optional<MedianInterval> interval;
  std::vector<std::string> warnings;
};

// Each score the record holds (its tests in the order of a full run, then a full run's overall),
// judged over its runs.
std::vector<ScoreFigure> scoreFiguresOf(const ProgramRecord& record, ClockKind clock);

// The test's figures as the warnings judge them: scores, each run's elapsed time and, for the
// processor test, its own time beside the wall time. No workload: the overall score.
TestFigures testFiguresOf(const ProgramRecord& record, std::optional<Workload> workload,
                          ClockKind clock);

}  // namespace keldoran
