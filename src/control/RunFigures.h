#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/FigureWarnings.h"
#include "base/MedianInterval.h"
#include "control/Program.h"

namespace keldoran {

// The tests a run mode holds, in the order of a full run.
enum class FigureKind { Cpu, Video, Disk, Overall };

// How sure one score of the runs is: its interval when there were several, and what speaks
// against it.
struct ScoreFigure {
  FigureKind kind = FigureKind::Cpu;
  std::vector<double> scores;  // one per run
  std::optional<MedianInterval> interval;
  std::vector<std::string> warnings;
};

// Each score the record holds (the three tests, then a full run's overall), judged over its runs.
std::vector<ScoreFigure> scoreFiguresOf(const ProgramRecord& record, ClockKind clock);

// The test's figures as the warnings judge them: scores, each run's elapsed time and, for the
// processor test, its own time beside the wall time.
TestFigures testFiguresOf(const ProgramRecord& record, FigureKind kind, ClockKind clock);

// How the summary and the progress line name a score: "Processor", "Video Card", …
const char* figureNameOf(FigureKind kind);

}  // namespace keldoran
