#pragma once

#include <span>
#include <string>
#include <vector>

#include "compare/PageTrend.h"

namespace keldoran {

// One host's part of the page: the listing the table shows, and each series' trends.
struct HostPage {
  HistoryListing listing;
  std::vector<PageTrend> trends;
};

// One HTML file a browser opens from disk with nothing loaded from elsewhere: for each host, each
// series' scores drawn as inline SVG (every run's median with its interval, warned runs hollow,
// the levels and each change as a line linked to its section of ratio, runs and causes), then the
// host's interleaved comparisons with their verdicts. Every text from a report is made safe.
std::string historyPageHtml(std::span<const HostPage> hosts);

}  // namespace keldoran
