#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "compare/HistoryListing.h"
#include "figures/ChangePoints.h"
#include "history/HistoryChanges.h"

namespace keldoran {

// A stretch of a series' runs at one level; the runs are indices into the listing's runs.
struct PageLevel {
  std::size_t firstRun = 0;
  std::size_t lastRun = 0;
  double level = 0.0;
};

// Where a series' level shifted, and what else changed there.
struct PageChange {
  ChangePoint change;  // its runs are indices into the listing's runs
  std::vector<CauseChange> causes;  // as the reports hold them
  std::optional<std::string> confirmation;  // the --run line, when the source revision changed
};

// One score of one series (a setup of the listing): its levels and the changes between them.
struct PageTrend {
  std::size_t setup = 0;
  ScoreKind score = ScoreKind::Processor;
  std::vector<PageLevel> levels;
  std::vector<PageChange> changes;
  // The runs that warned of interference, in order: drawn hollow, and not fitted unless most did.
  std::vector<std::size_t> warnedRuns;
};

// A run's instant as the page marks its points: "2026-12-13T10:00:00Z"; the report's own text when
// it named none.
std::string runInstantText(const ListedRun& run);

// The minute of a run as the page shows it: "2026-12-13 10:00", in UTC.
std::string runMinuteText(const ListedRun& run);

}  // namespace keldoran
