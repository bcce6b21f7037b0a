// The history page of a fleet: 3 hosts of 3 setups of 1,000 runs each, its levels, changes and
// their causes found, written as one HTML file; against the listing table of the same runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "PageHistory.h"
#include "ScratchDirectory.h"
#include "base/WholeFile.h"
#include "compare/HistoryListingFormats.h"
#include "compare/HistoryPage.h"
#include "compare/TrendsOfListing.h"
#include "support/Figures.h"

namespace {

using namespace keldoran;
using Clock = std::chrono::steady_clock;

constexpr int kHosts = 3;
constexpr int kSetups = 3;
constexpr int kRunsEach = 1000;

// One host's runs, its setups in turn ten minutes apart: a step down of 5 % a third of the way in,
// a run in twenty slowed by other programs.
std::vector<NamedReport> hostRuns(int host) {
  std::vector<NamedReport> runs;
  for (int run = 0; run < kRunsEach; ++run)
    for (int setup = 0; setup < kSetups; ++setup) {
      const bool warned = run % 20 == 7;
      const double level = (1000000.0 + 100000.0 * setup) * (run < kRunsEach / 3 ? 1.0 : 0.95) *
                           (warned ? 0.8 : 1.0) * (1 + 0.003 * ((run * 7 + setup) % 5 - 2));
      Report report = test::processorRunAt(
          1797156000 + (static_cast<std::int64_t>(run) * kSetups + setup) * 600,
          test::fiveAround(level), warned);
      report.host.displayDetail = "setup " + std::to_string(setup);
      runs.push_back({"host" + std::to_string(host), report});
    }
  return runs;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time this program has spent: what other programs on a busy machine barely change.
double processorSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace

// The machine's load over the last minute: a wall time means something only on a quiet machine.
double loadAverage() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

int main() {
  const double loadBefore = loadAverage();
  std::vector<std::vector<NamedReport>> hosts;
  std::vector<std::vector<RecordedRun>> recorded(kHosts);
  for (int host = 0; host < kHosts; ++host) {
    hosts.push_back(hostRuns(host));
    for (const NamedReport& run : hosts.back())
      recorded[host].push_back({run.name, run.report.dateTime, run.report});
  }
  test::ScratchDirectory scratch;

  auto start = Clock::now();
  double processorStart = processorSeconds();
  std::string table;
  for (int host = 0; host < kHosts; ++host)
    table += listingTable(historyListingOf({"host" + std::to_string(host), "h.db", true},
                                           hosts[host], nullptr, {}));
  const double tableSeconds = secondsSince(start);
  const double tableProcessorSeconds = processorSeconds() - processorStart;

  start = Clock::now();
  processorStart = processorSeconds();
  std::vector<HostPage> pages;
  for (int host = 0; host < kHosts; ++host) {
    HostPage page{historyListingOf({"host" + std::to_string(host), "h.db", true}, hosts[host],
                                   nullptr, {}),
                  {}};
    page.trends =
        pageTrendsOf(page.listing, recorded[host], seriesFitsOf(recorded[host], {0.02}));
    pages.push_back(std::move(page));
  }
  const std::string html = historyPageHtml(pages);
  const auto failed = writeWholeFile(scratch.path() / "page.html", html);
  const double pageSeconds = secondsSince(start);
  const double pageProcessorSeconds = processorSeconds() - processorStart;

  std::size_t changes = 0;
  for (const HostPage& page : pages)
    for (const PageTrend& trend : page.trends) changes += trend.changes.size();
  // Anything the page would fetch: an address of the web, or an element with a source.
  std::size_t fetches = 0;
  for (const std::string fetching : {"http:", "https:", "src=", "url(", "@import"})
    for (auto at = html.find(fetching); at != std::string::npos; at = html.find(fetching, at + 1))
      ++fetches;
  std::printf("%d hosts x %d setups x %d runs: %zu bytes, %zu changes, %zu references that fetch; "
              "%s; load average %.2f before, %.2f after (the wall time holds only when quiet)\n",
              kHosts, kSetups, kRunsEach, html.size(), changes, fetches,
              failed ? failed->c_str() : "written", loadBefore, loadAverage());
  perf::printFigures(
      "page_perf",
      {{"the page of 9,000 runs, written (s; baseline: their listing table)", pageSeconds,
        tableSeconds, 0, "s", 1.0},
       {"the same in processor time (s)", pageProcessorSeconds, tableProcessorSeconds, 0, "s",
        1.0},
       {"its size (MB; baseline: the listing table's)", static_cast<double>(html.size()) / 1e6,
        static_cast<double>(table.size()) / 1e6, 0, "MB", 1.0}});
  return failed || fetches > 0 ? 1 : 0;
}
