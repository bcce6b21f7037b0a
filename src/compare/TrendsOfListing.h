#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compare/PageTrend.h"
#include "history/RunHistory.h"

namespace keldoran {

// What the history's own change points say changed at one change: its score, its runs by their
// places among the runs listed, the candidate causes and the command that would confirm it.
struct ChangeCauses {
  ScoreKind score = ScoreKind::Processor;
  std::size_t lastRunBefore = 0;
  std::size_t firstRunAfter = 0;
  std::vector<CauseChange> causes;
  std::optional<std::string> confirmation;
};

// The causes of every change the history's change points find in `recorded` (the runs listed,
// oldest first) beyond the threshold.
std::vector<ChangeCauses> changeCausesOf(std::span<const RecordedRun> recorded,
                                         double thresholdFraction);

// Each series' trend of each score the listing holds, series by series: the levels and changes
// that figures/ChangePoints finds in its runs' medians, a run that warned shown but not fitted,
// changes within the listing's threshold merged away; each change with the causes and confirming
// command `causes` gives for its score and runs.
std::vector<PageTrend> pageTrendsOf(const HistoryListing& listing,
                                    std::span<const ChangeCauses> causes = {});

}  // namespace keldoran
