#include "history/RunSeries.h"

#include <algorithm>

#include "figures/FigureWarnings.h"
#include "report/MeasuredFacets.h"

namespace keldoran {
namespace {

std::optional<SeriesRun> pointOf(const Report& report, ScoreKind score) {
  if (const std::optional<Workload> workload = workloadOf(score)) {
    const std::optional<ReportedTest>& test = report.test(*workload);
    if (!test) return std::nullopt;
    return SeriesRun{test->score, warnedOfInterference(*test)};
  }
  if (!report.overall) return std::nullopt;
  bool warned = false;
  for (Workload workload : kWorkloads) {
    const std::optional<ReportedTest>& test = report.test(workload);
    warned = warned || (test && warnedOfInterference(*test));
  }
  return SeriesRun{*report.overall, warned};
}

}  // namespace

bool warnedOfInterference(const ReportedTest& test) {
  return std::any_of(test.samples.begin(), test.samples.end(), [](const ReportedSamples& samples) {
    return samples.otherProcessorShare.value_or(0.0) > kLargestQuietOtherShare ||
           samples.stealShare.value_or(0.0) > kLargestQuietStealShare;
  });
}

std::vector<RunSeries> runSeriesOf(std::span<const RecordedRun> runs) {
  std::vector<RunSeries> series;
  for (const ScoreKind score : kScoreKinds) {
    for (const RecordedRun& run : runs) {
      const std::optional<SeriesRun> point = pointOf(run.report, score);
      if (!point) continue;
      auto found = std::find_if(series.begin(), series.end(), [&](const RunSeries& each) {
        return each.score == score && measuredTheSame(each.runs.front()->report, run.report);
      });
      if (found == series.end()) {
        series.push_back({score, measurementOf(run.report), {}, {}});
        found = series.end() - 1;
      }
      found->runs.push_back(&run);
      found->points.push_back(*point);
    }
  }
  return series;
}

}  // namespace keldoran
