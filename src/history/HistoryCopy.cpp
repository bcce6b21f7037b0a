/*
 * Copies a history host by host. For each host in `from`, all its runs are read with no since
 * bound and an int-sized limit, then recorded into `into` as one batch. Each of that host's
 * comparisons is then recorded one at a time. The first failure from either history is returned at
 * once, and whatever was copied before it stays in place.
 */
#include "history/HistoryCopy.h"

#include <limits>
#include <vector>

namespace keldoran {

std::variant<CopyCounts, std::string> copyHistory(RunHistory& from, RunHistory& into) {
  auto hosts = from.hosts();
  if (auto* reason = std::get_if<std::string>(&hosts)) return std::move(*reason);
  CopyCounts counts;
  for (const HostRuns& host : std::get<std::vector<HostRuns>>(hosts)) {
    const HistoryQuery everything{host.host, std::nullopt, std::numeric_limits<int>::max()};
    auto runs = from.query(everything);
    if (auto* reason = std::get_if<std::string>(&runs)) return std::move(*reason);
    std::vector<Report> reports;
    for (RecordedRun& run : std::get<std::vector<RecordedRun>>(runs))
      reports.push_back(std::move(run.report));
    // A host with no runs skips recordAll, but its comparisons are still copied.
    if (!reports.empty()) {
      const auto recorded = into.recordAll(reports, host.host);
      if (auto* reason = std::get_if<std::string>(&recorded)) return *reason;
      counts.runs.recorded += std::get<RecordCounts>(recorded).recorded;
      counts.runs.alreadyThere += std::get<RecordCounts>(recorded).alreadyThere;
    }
    auto comparisons = from.comparisons(everything);
    if (auto* reason = std::get_if<std::string>(&comparisons)) return std::move(*reason);
    for (const HistoryComparison& comparison :
         std::get<std::vector<HistoryComparison>>(comparisons)) {
      const auto recorded = into.recordComparison(comparison, host.host);
      if (auto* reason = std::get_if<std::string>(&recorded)) return *reason;
      // A comparison counts as already there when recording it added nothing.
      const bool there = std::get<RecordCounts>(recorded).recorded == 0;
      (there ? counts.comparisons.alreadyThere : counts.comparisons.recorded) += 1;
    }
  }
  return counts;
}

}  // namespace keldoran
