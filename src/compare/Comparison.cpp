/*
 * Judges each report against the first. For every score it gathers the run values, their median,
 * their spread and a median interval, and for each later report it adds a verdict drawn from the
 * baseline's values. When both the baseline and the report timed every run on both clocks, each
 * clock is judged on its own and the two verdicts are combined into the one shown. Along the way
 * it fills the Comparison's summary fields: the one-clock reports, whether any verdict lacked an
 * interval, and the least coverage any interval reached.
 */
#include "compare/Comparison.h"

#include <algorithm>

#include "report/ClockTimes.h"
#include "figures/Statistics.h"

namespace keldoran {
namespace {

// Whether every run of every score the report holds was timed on both clocks.
bool keepsBothClocks(const Report& report) {
  // A report with no measured score at all keeps `any` false, so it never counts as keeping both
  // clocks.
  bool any = false;
  for (const ScoreKind score : kScoreKinds) {
    const bool measured = score == ScoreKind::Overall ? report.overall.has_value()
                                                      : report.test(*workloadOf(score)).has_value();
    if (!measured) continue;
    // One measured score missing either clock's run times is enough to class the whole report as
    // one-clock.
    if (!runTimesOf(report, score, kWorkClock) || !runTimesOf(report, score, kWallClock))
      return false;
    any = true;
  }
  return any;
}

// The chance that both clocks' intervals hold their ratios together, at the least.
double jointCoverageOf(const ClockVerdicts& clocks) {
  const auto coverage = [](const Verdict& verdict) {
    return verdict.interval95 ? verdict.interval95->coverage : 0.0;
  };
  // The chance that both hold is at least the sum of the two coverages minus one. For example,
  // 0.975 + 0.975 − 1 = 0.95. A clock without an interval counts as coverage 0, and the max keeps
  // the bound at 0 when, say, 0.5 + 0.3 − 1 would go negative.
  return std::max(0.0, coverage(clocks.work) + coverage(clocks.wall) - 1.0);
}

}  // namespace

std::optional<ClockVerdicts> apartClockVerdictsOf(const Report& baseline, const Report& candidate,
                                                  ScoreKind score, const VerdictRules& rules) {
  const auto verdictOn = [&](RepetitionClock clock) -> std::optional<Verdict> {
    const auto before = runRatesOf(baseline, score, clock);
    const auto after = runRatesOf(candidate, score, clock);
    // A side without per-run rates on this clock gives no verdict for it, and then neither clock
    // is judged.
    if (!before || !after) return std::nullopt;
    return verdictOf(*before, *after, rules, kEachClockConfidence);
  };
  const auto work = verdictOn(kWorkClock);
  const auto wall = verdictOn(kWallClock);
  if (!work || !wall) return std::nullopt;
  return clockVerdictsOf(*work, *wall, rules);
}

// The names come from the table beside the workloads'; their literals end in a NUL.
const char* scoreLabel(ScoreKind score) {
  return scoreNameOf(score).data();
}

const char* scoreKey(ScoreKind score) {
  return scoreKeyOf(score).data();
}

std::optional<std::vector<double>> scoreValuesOf(const Report& report, ScoreKind score) {
  if (score == ScoreKind::Overall) {
    if (!report.overall) return std::nullopt;
    // Every run's values are preferred. A report that kept only its overall score gives that score
    // as a single value, which then has no spread or interval.
    if (report.overallStatistics && !report.overallStatistics->values.empty())
      return report.overallStatistics->values;
    return std::vector<double>{*report.overall};
  }
  const auto& test = report.test(*workloadOf(score));
  if (!test) return std::nullopt;
  if (!test->statistics.values.empty()) return test->statistics.values;
  return std::vector<double>{test->score};
}

Comparison compareAgainstFirst(std::span<const NamedReport> reports, const VerdictRules& rules) {
  Comparison comparison;
  comparison.thresholdFraction = rules.thresholdFraction;
  // Computed once. With no reports it is false, so no score is judged on both clocks.
  const bool baselineKeepsBoth = !reports.empty() && keepsBothClocks(reports.front().report);
  for (const NamedReport& named : reports) {
    ReportVerdicts entry{comparedReportOf(named.name, named.report), {}};
    const bool keepsBoth = keepsBothClocks(named.report);
    // A report shown alone is judged against nothing, so its one clock is not worth noting.
    if (!keepsBoth && reports.size() > 1) comparison.oneClockReports.push_back(entry.shown.name);
    const bool bothClocks = baselineKeepsBoth && keepsBoth;
    for (const ScoreKind score : kScoreKinds) {
      auto values = scoreValuesOf(named.report, score);
      if (!values) continue;
      const Statistics statistics = statisticsOf(*values);
      ScoreVerdict verdict{*values, statistics.median, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt};
      if (values->size() > 1) {
        verdict.coefficientOfVariation = statistics.coefficientOfVariation;
        verdict.medianInterval95 = medianIntervalOf(*values);
      }
      // The first report is still being built while `comparison.reports` is empty, so it becomes
      // the baseline and its scores get no verdict.
      if (!comparison.reports.empty()) {
        const auto& baseline = comparison.reports.front().score(score);
        // A score the baseline lacks keeps this report's values and median but gets no verdict.
        if (baseline) {
          verdict.verdict = verdictOf(baseline->values, *values, rules);
          if (bothClocks)
            verdict.clocks =
                apartClockVerdictsOf(reports.front().report, named.report, score, rules);
          if (verdict.clocks) {
            // When both clocks were judged, their combined verdict replaces the one judged on the
            // score values alone.
            verdict.verdict = combinedVerdictOf(*verdict.clocks);
            comparison.bothClocks = true;
            // Once any score is judged on both clocks, the drift pairs needed become those for
            // each clock's own confidence.
            comparison.driftPairsNeeded = kDriftPairsForEachClock;
          }
          // `verdict.verdict` is always set by this point, so it is safe to dereference here.
          if (verdict.verdict->ratio && !verdict.verdict->interval95)
            comparison.anyWithoutInterval = true;
          // Coverage comes from the joint bound when both clocks have intervals, or from the
          // single verdict's interval when the clocks were not judged. A two-clock verdict with a
          // missing clock interval leaves leastCoverage unchanged.
          if (verdict.clocks && verdict.clocks->work.interval95 && verdict.clocks->wall.interval95)
            comparison.leastCoverage =
                std::min(comparison.leastCoverage, jointCoverageOf(*verdict.clocks));
          else if (!verdict.clocks && verdict.verdict->interval95)
            comparison.leastCoverage =
                std::min(comparison.leastCoverage, verdict.verdict->interval95->coverage);
        }
      }
      entry.scores[indexOf(score)] = std::move(verdict);
    }
    comparison.reports.push_back(std::move(entry));
  }
  return comparison;
}

}  // namespace keldoran
