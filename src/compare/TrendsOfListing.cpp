#include "compare/TrendsOfListing.h"

#include <algorithm>

#include "base/Verify.h"

namespace keldoran {
namespace {

PageTrend trendOf(std::span<const RecordedRun> recorded, const SeriesFit& fit,
                  const HistoryListing& listing) {
  // Each series run's place in the listing, which lists the recorded runs in their order.
  std::vector<std::size_t> listed;
  for (const RecordedRun* run : fit.series.runs)
    listed.push_back(static_cast<std::size_t>(run - recorded.data()));
  PageTrend trend{listing.runs[listed.front()].setup, fit.series.score, {}, {}, {}};
  for (const SeriesSegment& segment : fit.levels)
    trend.levels.push_back({listed[segment.firstRun], listed[segment.lastRun], segment.level});
  for (const HistoryChange& named : fit.changes) {
    const ChangePoint& change = named.change;
    trend.changes.push_back({{listed[change.lastRunBefore], listed[change.firstRunAfter],
                              listed[change.earliestLastRunBefore],
                              listed[change.latestFirstRunAfter], change.ratio, change.interval95},
                             named.causes,
                             named.confirmation});
  }
  for (std::size_t index = 0; index < listed.size(); ++index)
    if (fit.series.points[index].warned) trend.warnedRuns.push_back(listed[index]);
  return trend;
}

}  // namespace

std::vector<PageTrend> pageTrendsOf(const HistoryListing& listing,
                                    std::span<const RecordedRun> recorded,
                                    std::span<const SeriesFit> fits) {
  verify(recorded.size() == listing.runs.size(), "the listing lists the runs fitted");
  std::vector<PageTrend> trends;
  // A wall-clock series is drawn by no picture of scores: its shifts are listed with the changes.
  for (const SeriesFit& fit : fits)
    if (!fit.series.runs.empty() && fit.series.figure == SeriesFigure::Score)
      trends.push_back(trendOf(recorded, fit, listing));
  // Setup by setup, each setup's scores in their order: the series come score by score.
  std::stable_sort(trends.begin(), trends.end(),
                   [](const PageTrend& a, const PageTrend& b) { return a.setup < b.setup; });
  return trends;
}

}  // namespace keldoran
