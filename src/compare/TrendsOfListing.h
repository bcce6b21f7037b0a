#pragma once

#include <vector>

#include "compare/PageTrend.h"

namespace keldoran {

// Each series' trend of each score the listing holds, series by series: the levels and changes
// that figures/ChangePoints finds in its runs' medians, a run that warned shown but not fitted,
// changes within the listing's threshold merged away. What else changed at a change is left for the
// history's own change points to fill in.
std::vector<PageTrend> pageTrendsOf(const HistoryListing& listing);

}  // namespace keldoran
