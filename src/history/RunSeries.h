#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/Workload.h"
#include "figures/ChangePoints.h"
#include "history/RunHistory.h"

namespace keldoran {

// One score of one host's runs that measured the same way (report/MeasuredFacets: run mode,
// clock, precise minimum, display, drive file system, processor, cores), oldest first. What the
// build or the system was does not split a series: it is what a change of level is set against.
struct RunSeries {
  ScoreKind score = ScoreKind::Processor;
  std::string measurement;        // what was measured, as the report's own text
  std::vector<const RecordedRun*> runs;
  std::vector<SeriesRun> points;  // each run's score, and whether it warned of interference
};

// The series of runs given oldest first, in the order each first appears, each workload's score
// before the overall; a run without the score is in no series of it.
std::vector<RunSeries> runSeriesOf(std::span<const RecordedRun> runs);

// Whether other programs or the hypervisor took enough of the cores during one of the test's runs
// for it to warn: the thresholds of figures/FigureWarnings, read from the report's samples.
bool warnedOfInterference(const ReportedTest& test);

}  // namespace keldoran
