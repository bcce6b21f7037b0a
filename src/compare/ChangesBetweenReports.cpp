/*
 * Finds the history's change points that fall between a baseline report and each other report
 * measured the same way, and writes one line per such change. The change points come from the
 * recorded runs once, through historyChangesOf. Each pair of reports spans from the earlier to the
 * later instant, whichever order they were given in. A change counts when its last run before and
 * first run after both lie inside that span.
 */
#include "compare/ChangesBetweenReports.h"

#include <algorithm>

#include "base/VisibleText.h"
#include "compare/ChangesListingFormats.h"
#include "compare/FigureText.h"
#include "history/HistoryChanges.h"
#include "report/MeasuredFacets.h"

namespace keldoran {
namespace {

// "kernel Linux 6.1.0 → Linux 6.2.0; compiler …", or that no recorded cause differs.
std::string causesText(const HistoryChange& change) {
  std::string text;
  for (const CauseChange& cause : change.causes)
    text += (text.empty() ? "" : "; ") + visibleText(cause.name) + " " + visibleText(cause.before) +
            " → " + visibleText(cause.after);
  return text.empty() ? "none recorded" : text;
}

// Whether the fit places the change after the earlier report and before the later one.
bool liesBetween(const HistoryChange& change, std::int64_t earlier, std::int64_t later) {
  // Both neighbouring runs need an instant: a change with lastBefore at 2000 and firstAfter at
  // 3000 lies between reports at 1000 and 5000, but not between 1000 and 2500.
  const auto& before = change.lastBefore->report.utcSeconds;
  const auto& after = change.firstAfter->report.utcSeconds;
  return before && after && *before >= earlier && *after <= later;
}

}  // namespace

std::vector<std::string> levelChangesBetween(std::span<const RecordedRun> runs,
                                             std::span<const NamedReport> reports,
                                             const ChangePointRules& rules) {
  std::vector<std::string> lines;
  // Fewer than two reports, or a baseline without an instant, leaves nothing to place changes
  // against, so no lines.
  if (reports.size() < 2 || !reports.front().report.utcSeconds) return lines;
  const Report& baseline = reports.front().report;
  const std::vector<HistoryChange> changes = historyChangesOf(runs, rules);
  for (std::size_t index = 1; index < reports.size(); ++index) {
    const Report& report = reports[index].report;
    if (!report.utcSeconds || !measuredTheSame(baseline, report)) continue;
    const std::int64_t earlier = std::min(*baseline.utcSeconds, *report.utcSeconds);
    const std::int64_t later = std::max(*baseline.utcSeconds, *report.utcSeconds);
    for (const HistoryChange& change : changes) {
      // Only changes in a series measured like the baseline can speak for it.
      if (!measuredTheSame(baseline, change.lastBefore->report)) continue;
      // A change is only reported for a score that both reports carry.
      if (!scoreValuesOf(baseline, change.score) || !scoreValuesOf(report, change.score)) continue;
      if (!liesBetween(change, earlier, later)) continue;
      // The report's name is added only when more than one report could be meant.
      lines.push_back(
          "a change in level lies between these reports" +
          (reports.size() > 2 ? " (" + visibleText(reports[index].name) + ")" : std::string()) +
          ": " + changeRunTimeText(*change.lastBefore) + " to " +
          changeRunTimeText(*change.firstAfter) + " UTC, " + scoreLabel(change.score) + " ratio " +
          ratioText(change.change.ratio) + " (" + changeIntervalText(change) + ") " +
          changeMovementText(change.change.ratio, change.kind, change.figure) +
          ", causes: " + causesText(change));
    }
  }
  return lines;
}

}  // namespace keldoran
