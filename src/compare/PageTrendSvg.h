#pragma once

#include <string>
#include <string_view>

#include "compare/PageTrend.h"

namespace keldoran {

// One trend of the history page as an inline SVG element: the series' runs left to right in time
// order on a readable axis (log when the values span a power of ten), each run's median a point
// marked with its instant, its interval a bar, hollow when the run warned of interference, its
// values and warnings its hover title; each level a dashed line over its runs, and each change a line halfway between
// its two runs (a band over the runs it could lie between) linking to "#" + anchor + its number.
std::string pageTrendSvg(const HistoryListing& listing, const PageTrend& trend,
                         std::string_view anchor);

}  // namespace keldoran
