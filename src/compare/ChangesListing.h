#pragma once

#include <cstddef>
#include <vector>

#include "compare/HistoryListing.h"
#include "history/HistoryChanges.h"

namespace keldoran {

// The history's change points as one value every form renders: where they come from, the runs
// they were found in (which the changes point into) and the changes, series by series.
struct ChangesListing {
  ListingSource source;
  double thresholdFraction = 0.02;
  std::vector<RecordedRun> runs;  // oldest first
  std::size_t seriesCount = 0;
  std::vector<HistoryChange> changes;
};

}  // namespace keldoran
