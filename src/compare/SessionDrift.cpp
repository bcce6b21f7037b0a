/*
 * Measures how far this machine's results wander between sessions for the baseline's setup, then
 * rejudges a comparison's verdicts within that drift. sessionDriftOf takes a median score, or a
 * median rate on one clock, from each history run measured like the baseline. It hands those
 * medians to driftAllowanceWithinLevelsOf. judgeWithinDrift walks each report after the first and
 * gets a drift per score or per clock. It notes the fewest pairs or the widest factor in the
 * comparison and replaces each verdict with apartVerdictOf's. The second overload applies one
 * given drift everywhere.
 */
#include "compare/SessionDrift.h"

#include <algorithm>
#include <vector>

#include "report/ClockTimes.h"
#include "figures/Median.h"
#include "report/MeasuredFacets.h"

namespace keldoran {
namespace {

// A real step between sessions is the series' change point, not this machine's wandering.
template <typename MedianOfRun>
std::optional<DriftAllowance> driftOfRuns(const Report& baseline,
                                          std::span<const RecordedRun> history,
                                          const MedianOfRun& medianOfRun) {
  // Runs of another setup are skipped, and runs without values for the score add no median, so the
  // medians keep the history's order.
  std::vector<double> medians;
  for (const RecordedRun& run : history) {
    if (!measuredTheSame(baseline, run.report)) continue;
    if (const std::optional<double> median = medianOfRun(run.report)) medians.push_back(*median);
  }
  return driftAllowanceWithinLevelsOf(medians, {});
}

}  // namespace

std::optional<DriftAllowance> sessionDriftOf(const Report& baseline, ScoreKind score,
                                             std::span<const RecordedRun> history) {
  return driftOfRuns(baseline, history, [&](const Report& report) -> std::optional<double> {
    const auto values = scoreValuesOf(report, score);
    if (!values || values->empty()) return std::nullopt;
    return medianOf(*values);
  });
}

std::optional<DriftAllowance> sessionDriftOf(const Report& baseline, ScoreKind score,
                                             RepetitionClock clock,
                                             std::span<const RecordedRun> history) {
  return driftOfRuns(baseline, history, [&](const Report& report) -> std::optional<double> {
    const auto rates = runRatesOf(report, score, clock);
    if (!rates || rates->empty()) return std::nullopt;
    return medianOf(*rates);
  });
}

namespace {

// Counts a drift into what the notes say: the fewest pairs when too few, else the widest factor.
void noteDrift(Comparison& comparison, const std::optional<DriftAllowance>& drift,
               double confidence) {
  // A missing drift counts as zero pairs. Too few pairs only lower driftPairsKnown; enough pairs
  // instead raise largestDrift.
  const int pairs = drift ? drift->pairs : 0;
  if (pairs < driftPairsFor(confidence))
    comparison.driftPairsKnown = std::min(comparison.driftPairsKnown, pairs);
  else
    comparison.largestDrift = std::max(comparison.largestDrift, drift->factor);
}

// Every verdict within its drift: a score's alone, or each clock's within that clock's own.
template <typename DriftOf>
void judgeEach(Comparison& comparison, const VerdictRules& rules, const DriftOf& driftOf) {
  // Starts at 1, skipping the baseline the other reports are set against.
  for (std::size_t index = 1; index < comparison.reports.size(); ++index) {
    for (const ScoreKind score : kScoreKinds) {
      auto& figure = comparison.reports[index].scores[indexOf(score)];
      if (!figure || !figure->verdict) continue;
      // Each clock is judged at kEachClockConfidence with its own drift. The score's verdict is
      // then derived from the rebuilt clock verdicts, so the plain path below is skipped.
      if (figure->clocks) {
        const auto within = [&](const Verdict& verdict, RepetitionClock clock) {
          const std::optional<DriftAllowance> drift = driftOf(score, clock);
          noteDrift(comparison, drift, kEachClockConfidence);
          return apartVerdictOf(verdict, drift, rules, kEachClockConfidence);
        };
        figure->clocks = clockVerdictsOf(within(figure->clocks->work, kWorkClock),
                                         within(figure->clocks->wall, kWallClock), rules);
        figure->verdict = combinedVerdictOf(*figure->clocks);
        continue;
      }
      // A null clock asks for the score's drift alone.
      const std::optional<DriftAllowance> drift = driftOf(score, nullptr);
      noteDrift(comparison, drift, kIntervalConfidence);
      figure->verdict = apartVerdictOf(*figure->verdict, drift, rules);
    }
  }
}

}  // namespace

void judgeWithinDrift(Comparison& comparison, const Report& baseline,
                      std::span<const RecordedRun> history, const VerdictRules& rules) {
  judgeEach(comparison, rules, [&](ScoreKind score, RepetitionClock clock) {
    // A null clock selects the score's own drift, and any other clock selects the rates on that
    // clock.
    return clock ? sessionDriftOf(baseline, score, clock, history)
                 : sessionDriftOf(baseline, score, history);
  });
}

void judgeWithinDrift(Comparison& comparison, const DriftAllowance& drift,
                      const VerdictRules& rules) {
  // The known drift is returned as present for every score and clock, so noteDrift weighs its
  // pairs each time.
  judgeEach(comparison, rules, [&](ScoreKind, RepetitionClock) { return std::optional(drift); });
}

}  // namespace keldoran
