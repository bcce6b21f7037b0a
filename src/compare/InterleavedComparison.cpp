/*
 * Turns interleaved rounds into a Comparison. Each side is summed up from its rounds' medians, and
 * each candidate score both sides hold gets a paired verdict against the baseline's round values.
 * When both sides timed every repetition on both clocks, that verdict is replaced by one combined
 * from per-clock verdicts. Round values and rates are one number per report.
 */
#include "compare/InterleavedComparison.h"

#include <algorithm>
#include <optional>

#include "base/VisibleText.h"
#include "compare/ReportWarnings.h"
#include "figures/MedianInterval.h"
#include "figures/PairedVerdict.h"
#include "figures/Statistics.h"
#include "report/ClockTimes.h"

namespace keldoran {
namespace {

ReportVerdicts sideOf(const std::string& name, const std::vector<Report>& rounds) {
  // The shown report is the last round's, with its run count set to the number of rounds and its
  // warnings replaced by those gathered over every round.
  ReportVerdicts side{comparedReportOf(name, rounds.back()), {}};
  side.shown.runs = static_cast<int>(rounds.size());
  side.shown.warnings.clear();
  std::vector<const Report*> reports;
  for (const Report& report : rounds) reports.push_back(&report);
  for (const std::string& warning : gatheredWarnings(reports, "rounds"))
    side.shown.warnings.push_back(visibleText(warning));
  for (const ScoreKind score : kScoreKinds) {
    std::vector<double> values = roundValuesOf(rounds, score);
    // A score is kept only when every round had it. Five rounds with one lacking it give four
    // values, so the side shows no such score.
    if (values.size() != rounds.size()) continue;
    const Statistics statistics = statisticsOf(values);
    ScoreVerdict figure{values, statistics.median, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // A single round gives only the median, with no variation or interval.
    if (values.size() > 1) {
      figure.coefficientOfVariation = statistics.coefficientOfVariation;
      figure.medianInterval95 = medianIntervalOf(values);
    }
    side.scores[indexOf(score)] = std::move(figure);
  }
  return side;
}

// Judges a score on both clocks when both sides timed every repetition on both.
void judgeOnBothClocks(const InterleavedReports& reports, ScoreKind score,
                       const VerdictRules& rules, ScoreVerdict& figure) {
  const auto ratesOf = [&](const std::vector<Report>& rounds) {
    return RoundRates{roundRatesOf(rounds, score, kWorkClock),
                      roundRatesOf(rounds, score, kWallClock)};
  };
  const RoundRates baseline = ratesOf(reports.baseline);
  const RoundRates candidate = ratesOf(reports.candidate);
  // Each side needs non-empty work and wall rates of the same length. Otherwise the clocks stay
  // unset and only the paired verdict stands.
  for (const RoundRates* side : {&baseline, &candidate})
    for (const auto* rates : {&side->work, &side->wall})
      if (rates->empty() || rates->size() != side->work.size()) return;
  figure.clocks = pairedClockVerdictsOf(baseline, candidate, rules);
  // Overwrites the verdict compareInterleaved set from the round values.
  figure.verdict = combinedVerdictOf(*figure.clocks);
}

}  // namespace

std::vector<double> roundRatesOf(const std::vector<Report>& rounds, ScoreKind score,
                                 RepetitionClock clock) {
  std::vector<double> rates;
  for (const Report& report : rounds) {
    const auto times = runTimesOf(report, score, clock);
    // One report without times on this clock empties the whole list, which judgeOnBothClocks reads
    // as not timed.
    if (!times) return {};
    // The rate is the reciprocal of the median time. For example, times 0.4, 0.5 and 0.6 give 1 /
    // 0.5 = 2.0.
    rates.push_back(1.0 / statisticsOf(*times).median);
  }
  return rates;
}

std::vector<double> roundValuesOf(const std::vector<Report>& rounds, ScoreKind score) {
  std::vector<double> values;
  for (const Report& report : rounds) {
    const auto runs = scoreValuesOf(report, score);
    // Reports lacking the score or with no runs of it are skipped, so the list can be shorter than
    // the rounds.
    if (runs && !runs->empty()) values.push_back(statisticsOf(*runs).median);
  }
  return values;
}

Comparison compareInterleaved(const std::string& baselineName, const std::string& candidateName,
                              const InterleavedReports& reports, const VerdictRules& rules) {
  Comparison comparison;
  comparison.thresholdFraction = rules.thresholdFraction;
  // With either side empty, the comparison carries only its threshold and no reports.
  if (reports.baseline.empty() || reports.candidate.empty()) return comparison;
  comparison.reports.push_back(sideOf(baselineName, reports.baseline));
  comparison.reports.push_back(sideOf(candidateName, reports.candidate));
  const ReportVerdicts& baseline = comparison.reports.front();
  ReportVerdicts& candidate = comparison.reports.back();
  for (const ScoreKind score : kScoreKinds) {
    auto& figure = candidate.scores[indexOf(score)];
    if (!figure || !baseline.score(score)) continue;
    figure->verdict = pairedVerdictOf(baseline.score(score)->values, figure->values, rules);
    judgeOnBothClocks(reports, score, rules, *figure);
    // Set when any score was judged on both clocks.
    comparison.bothClocks = comparison.bothClocks || figure->clocks.has_value();
    if (figure->verdict->ratio && !figure->verdict->interval95)
      comparison.anyWithoutInterval = true;
  }
  return comparison;
}

}  // namespace keldoran
