#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "figures/RatioInterval.h"

namespace keldoran {

// One run of a series of one score in time order: its score, and whether it warned that other
// programs took the processor while it ran (such a run is shown, but does not move the fit).
struct SeriesRun {
  double score = 0.0;
  bool warned = false;
};

// A run of runs at one level; the segments cover the series from its first run to its last.
struct SeriesSegment {
  std::size_t firstRun = 0;
  std::size_t lastRun = 0;
  double level = 0.0;  // the median score of its runs that did not warn
  std::size_t fittedRuns = 0;
};

// Where a series' level shifted: between `lastRunBefore` and `firstRunAfter` (indices into the
// series) as the fit places it, or anywhere from just after `earliestLastRunBefore` to
// `latestFirstRunAfter` as far as the runs can tell.
struct ChangePoint {
  std::size_t lastRunBefore = 0;
  std::size_t firstRunAfter = 0;
  std::size_t earliestLastRunBefore = 0;
  std::size_t latestFirstRunAfter = 0;
  double ratio = 1.0;  // the level after over the level before
  std::optional<RatioInterval> interval95;

  bool isSharp() const {
    return earliestLastRunBefore == lastRunBefore && latestFirstRunAfter == firstRunAfter;
  }
};

struct ChangePointRules {
  // A shift whose ratio lies within 1 ± this is merged into its neighbours instead of reported.
  double thresholdFraction = 0.0;
};

struct SeriesChanges {
  std::vector<SeriesSegment> segments;
  std::vector<ChangePoint> changes;  // one between each two segments
  // The series' own run-to-run noise, as a fraction of its level.
  double noiseFraction = 0.0;
  // More than half the runs warned: the warnings are the machine's usual state, and every run was
  // fitted, since leaving them out would leave too few to see anything.
  bool warnedRunsFitted = false;
};

// The fewest runs that do not warn a level may rest on.
inline constexpr std::size_t kShortestSegmentRuns = 2;

// The series cut where its level shifted: the exact least-cost segmentation of the log scores of
// the runs that did not warn, each segment costing its squared distances from its median in units
// of the series' own noise, each capped so that a run slowed by interference counts no more than a
// few noises, plus a penalty for each change grown with the logarithm of the series' length.
// Nothing is random: the same runs always give the same changes.
SeriesChanges changePointsOf(std::span<const SeriesRun> runs, const ChangePointRules& rules = {});

}  // namespace keldoran
