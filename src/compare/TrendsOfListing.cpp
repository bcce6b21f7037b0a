#include "compare/TrendsOfListing.h"

#include "figures/ChangePoints.h"

namespace keldoran {
namespace {

PageTrend trendOf(const HistoryListing& listing, std::size_t setup, ScoreKind score,
                  std::span<const ChangeCauses> causes) {
  std::vector<std::size_t> listed;  // each series run's place in the listing
  std::vector<SeriesRun> series;
  for (std::size_t run = 0; run < listing.runs.size(); ++run) {
    const ListedRun& candidate = listing.runs[run];
    if (candidate.setup != setup || !candidate.score(score)) continue;
    listed.push_back(run);
    series.push_back({candidate.score(score)->median, !candidate.warnings.empty()});
  }
  PageTrend trend{setup, score, {}, {}};
  if (series.empty()) return trend;
  const SeriesChanges found = changePointsOf(series, {listing.thresholdFraction});
  for (const SeriesSegment& segment : found.segments)
    trend.levels.push_back({listed[segment.firstRun], listed[segment.lastRun], segment.level});
  for (const ChangePoint& change : found.changes)
    trend.changes.push_back({{listed[change.lastRunBefore], listed[change.firstRunAfter],
                              listed[change.earliestLastRunBefore],
                              listed[change.latestFirstRunAfter], change.ratio, change.interval95},
                             {},
                             std::nullopt});
  for (PageChange& page : trend.changes)
    for (const ChangeCauses& known : causes)
      if (known.score == score && known.lastRunBefore == page.change.lastRunBefore &&
          known.firstRunAfter == page.change.firstRunAfter) {
        page.causes = known.causes;
        page.confirmation = known.confirmation;
      }
  return trend;
}

}  // namespace

std::vector<ChangeCauses> changeCausesOf(std::span<const RecordedRun> recorded,
                                         double thresholdFraction) {
  std::vector<ChangeCauses> causes;
  for (const HistoryChange& change : historyChangesOf(recorded, {thresholdFraction}))
    causes.push_back({change.score, static_cast<std::size_t>(change.lastBefore - recorded.data()),
                      static_cast<std::size_t>(change.firstAfter - recorded.data()),
                      change.causes, change.confirmation});
  return causes;
}

std::vector<PageTrend> pageTrendsOf(const HistoryListing& listing,
                                    std::span<const ChangeCauses> causes) {
  std::vector<PageTrend> trends;
  for (std::size_t setup = 0; setup < listing.setups.size(); ++setup)
    for (const ScoreKind score : kScoreKinds) {
      PageTrend trend = trendOf(listing, setup, score, causes);
      if (!trend.levels.empty()) trends.push_back(std::move(trend));
    }
  return trends;
}

}  // namespace keldoran
