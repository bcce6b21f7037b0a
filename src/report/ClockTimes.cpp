/*
 * Turns a report's repetition times into one time per run for a score. Each test contributes its
 * fastest repetition on the chosen clock, and these are summed over the tests the score covers;
 * the result can then be inverted into rates. A missing test, run or clock, or a time that is not
 * above zero, makes the whole answer none, so a caller never gets a vector built from only some of
 * the runs.
 */
#include "report/ClockTimes.h"

#include <algorithm>

namespace keldoran {
namespace {

// One run's fastest repetition on the clock, or none when the run did not keep that clock.
std::optional<double> fastestOf(const ReportedSamples& run, RepetitionClock clock) {
  // The member pointer picks the vector: with kWallClock this reads run.repetitionWallSeconds.
  const std::vector<double>& times = run.*clock;
  if (times.empty()) return std::nullopt;
  return *std::min_element(times.begin(), times.end());
}

}  // namespace

std::optional<std::vector<double>> runTimesOf(const Report& report, ScoreKind score,
                                              RepetitionClock clock) {
  // One slot per run, starting at zero so each covered test's fastest time adds into it; for
  // example, fastest times of 0.2 and 0.3 for one test and 0.1 and 0.1 for another give {0.3,
  // 0.4}.
  std::vector<double> times(static_cast<std::size_t>(report.runs), 0.0);
  for (const Workload workload : kWorkloads) {
    if (score != ScoreKind::Overall && score != scoreKindOf(workload)) continue;
    const auto& test = report.test(workload);
    // A test that is absent, or whose sample count differs from report.runs, gives none rather
    // than a partial sum.
    if (!test || test->samples.size() != times.size()) return std::nullopt;
    for (std::size_t run = 0; run < times.size(); ++run) {
      const auto fastest = fastestOf(test->samples[run], clock);
      // The negated comparison refuses NaN as well as zero, either of which would spoil the rate.
      if (!fastest || !(*fastest > 0.0)) return std::nullopt;
      times[run] += *fastest;
    }
  }
  // A full report without an overall score yields no overall time, even if its tests had times.
  if (score == ScoreKind::Overall && !report.overall) return std::nullopt;
  return times;
}

std::optional<std::vector<double>> runRatesOf(const Report& report, ScoreKind score,
                                              RepetitionClock clock) {
  auto times = runTimesOf(report, score, clock);
  if (!times) return std::nullopt;
  // Every summed time is above zero, so each rate is finite: 0.25 s gives 4.
  for (double& time : *times) time = 1.0 / time;
  return times;
}

}  // namespace keldoran
