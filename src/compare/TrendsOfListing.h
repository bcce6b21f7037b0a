#pragma once

#include <span>
#include <vector>

#include "compare/PageTrend.h"
#include "history/HistoryChanges.h"
#include "history/RunHistory.h"

namespace keldoran {

// Each series' trend of each score the listing holds, setup by setup: the levels and changes of
// the history's one fit of its runs (`fits`, of `recorded`, the runs the listing lists in its
// order; only their places among them are read), each change with its causes and confirming line.
std::vector<PageTrend> pageTrendsOf(const HistoryListing& listing,
                                    std::span<const RecordedRun> recorded,
                                    std::span<const SeriesFit> fits);

}  // namespace keldoran
