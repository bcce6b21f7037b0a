#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Workload.h"
#include "figures/ChangePoints.h"
#include "history/RunHistory.h"
#include "history/RunSeries.h"

namespace keldoran {

// A candidate cause whose value differs across a change: before, at the last run the change
// could follow, and after, at the first run it could precede.
struct CauseChange {
  std::string name;
  std::string before;
  std::string after;

  bool operator==(const CauseChange&) const = default;
};

// What moved at a change, by both repetition clocks of the runs on either side: the work
// (processor time), or the waiting alone (the monotonic clock, the work unchanged); for runs that
// kept one clock, only the score as its clock measured it.
enum class ChangeKind { Measured, Work, Waiting };

// Where one series' level shifted, with its runs and what else changed there.
struct HistoryChange {
  ScoreKind score = ScoreKind::Processor;
  SeriesFigure figure = SeriesFigure::Score;  // the series it was found in
  ChangeKind kind = ChangeKind::Measured;
  std::string measurement;        // the series', as the report's own text
  ChangePoint change;             // its run indices count within the series
  const RecordedRun* lastBefore = nullptr;
  const RecordedRun* firstAfter = nullptr;
  const RecordedRun* earliestLastBefore = nullptr;  // the same as lastBefore when sharp
  const RecordedRun* latestFirstAfter = nullptr;
  std::size_t runsBefore = 0;  // the fitted runs of the two levels
  std::size_t runsAfter = 0;
  std::vector<CauseChange> causes;
  // When the source revision changed: the interleaved comparison that would confirm it.
  std::optional<std::string> confirmation;
};

// One series of the runs fitted alone: its levels (run indices count within the series) and the
// change between each two of them, with what else changed there.
struct SeriesFit {
  RunSeries series;
  std::vector<SeriesSegment> levels;
  std::vector<HistoryChange> changes;
  bool warnedRunsFitted = false;  // most runs warned, so every run was fitted
};

// Each series of the runs (oldest first) fitted once, in the order of runSeriesOf; a run that
// warned of interference (warnedOfInterference) is shown but does not move the fit.
std::vector<SeriesFit> seriesFitsOf(std::span<const RecordedRun> runs,
                                    const ChangePointRules& rules);

// The comparisons the history's change points stand on: the changes beyond the threshold of every
// series' fit, series by series, each named by its kind; a wall-clock series gives only the
// shifts its score's series did not.
std::vector<HistoryChange> historyChangesOf(std::span<const RecordedRun> runs,
                                            const ChangePointRules& rules);

// How many rounds the confirming comparison runs.
inline constexpr int kConfirmationRounds = 10;

}  // namespace keldoran
