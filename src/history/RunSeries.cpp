/*
 * Groups recorded runs into series, one score each among runs that measured alike, and follows
 * each series with a wall-clock series where its runs allow one. Series hold pointers into the
 * given runs, so the runs must outlive them.
 */
#include "history/RunSeries.h"

#include <algorithm>

#include "figures/FigureWarnings.h"
#include "figures/Median.h"
#include "report/MeasuredFacets.h"

namespace keldoran {
namespace {

std::optional<SeriesRun> pointOf(const Report& report, ScoreKind score) {
  // A workload's score comes from its test alone. The overall has no workload, so it warns when
  // any workload's test warned.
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

// The wall-clock series of a score's series: its runs that kept both clocks; none when the score
// is on the wall clock already or too few runs kept them to show a level on either side.
std::optional<RunSeries> wallSeriesOf(const RunSeries& scored) {
  // Every series is created with a run added at once, so front() is always there; the first run's
  // clock is taken for the whole series.
  if (scored.runs.front()->report.clock == "precise") return std::nullopt;
  RunSeries wall{scored.score, SeriesFigure::Wall, scored.measurement, {}, {}};
  for (std::size_t index = 0; index < scored.runs.size(); ++index) {
    const auto rate = clockRateOf(scored.runs[index]->report, scored.score, kWallClock);
    if (!rate) continue;
    wall.runs.push_back(scored.runs[index]);
    // Runs and points share indices, so each kept run carries its interference warning over from
    // the score series.
    wall.points.push_back({*rate, scored.points[index].warned});
  }
  if (wall.runs.size() < 2 * kShortestSegmentRuns) return std::nullopt;
  return wall;
}

}  // namespace

std::optional<double> clockRateOf(const Report& report, ScoreKind score, RepetitionClock clock) {
  const auto rates = runRatesOf(report, score, clock);
  if (!rates || rates->empty()) return std::nullopt;
  return medianOf(*rates);
}

bool warnedOfInterference(const ReportedTest& test) {
  return std::any_of(test.samples.begin(), test.samples.end(), [](const ReportedSamples& samples) {
    // A share a sample lacks counts as zero, so only a measured share above its threshold warns.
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
      // Linear search: a run joins the first series of this score whose first run it measured the
      // same as, so two runs of one score that measured differently start two series.
      auto found = std::find_if(series.begin(), series.end(), [&](const RunSeries& each) {
        return each.score == score && each.figure == SeriesFigure::Score &&
               measuredTheSame(each.runs.front()->report, run.report);
      });
      if (found == series.end()) {
        series.push_back({score, SeriesFigure::Score, measurementOf(run.report), {}, {}});
        found = series.end() - 1;
      }
      found->runs.push_back(&run);
      found->points.push_back(*point);
    }
  }
  std::vector<RunSeries> withWall;
  for (RunSeries& scored : series) {
    // The wall series is drawn before scored is moved from, since the move would leave nothing to
    // read.
    std::optional<RunSeries> wall = wallSeriesOf(scored);
    withWall.push_back(std::move(scored));
    if (wall) withWall.push_back(std::move(*wall));
  }
  return withWall;
}

}  // namespace keldoran
