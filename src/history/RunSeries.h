#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/Workload.h"
#include "figures/ChangePoints.h"
#include "history/RunHistory.h"
#include "report/ClockTimes.h"

namespace keldoran {

// What a series follows: each run's score as its clock measured it, or its rate on the monotonic
// clock (the work and the waiting), from the runs that timed every repetition on both clocks, so a
// shift in waiting shows where the processor clock scores it.
enum class SeriesFigure { Score, Wall };

// One score of one host's runs that measured the same way (report/MeasuredFacets: run mode,
// clock, precise minimum, display, drive file system, processor, cores), oldest first. What the
// build or the system was does not split a series: it is what a change of level is set against.
struct RunSeries {
  ScoreKind score = ScoreKind::Processor;
  SeriesFigure figure = SeriesFigure::Score;
  std::string measurement;        // what was measured, as the report's own text
  std::vector<const RecordedRun*> runs;
  std::vector<SeriesRun> points;  // each run's score, and whether it warned of interference
};

// The series of runs given oldest first, in the order each first appears, each workload's score
// before the overall; a run without the score is in no series of it. A score's series is followed
// by its wall-clock series when its runs kept both clocks and its clock was not the wall already.
std::vector<RunSeries> runSeriesOf(std::span<const RecordedRun> runs);

// Whether other programs or the hypervisor took enough of the cores during one of the test's runs
// for it to warn: the thresholds of figures/FigureWarnings, read from the report's samples.
bool warnedOfInterference(const ReportedTest& test);

// A run's figure of the score on one repetition clock: the median of its runs' rates.
std::optional<double> clockRateOf(const Report& report, ScoreKind score, RepetitionClock clock);

}  // namespace keldoran
