#include "compare/SessionDrift.h"

#include <vector>

#include "figures/Median.h"
#include "report/MeasuredFacets.h"

namespace keldoran {

std::optional<DriftAllowance> sessionDriftOf(const Report& baseline, ScoreKind score,
                                             std::span<const RecordedRun> history) {
  std::vector<double> medians;
  for (const RecordedRun& run : history) {
    if (!measuredTheSame(baseline, run.report)) continue;
    if (auto values = scoreValuesOf(run.report, score); values && !values->empty())
      medians.push_back(medianOf(*values));
  }
  // A real step between sessions is the series' change point, not this machine's wandering.
  return driftAllowanceWithinLevelsOf(medians, {});
}

namespace {

template <typename DriftOfScore>
void judgeEach(Comparison& comparison, const VerdictRules& rules, const DriftOfScore& driftOf) {
  for (std::size_t index = 1; index < comparison.reports.size(); ++index) {
    for (const ScoreKind score : kScoreKinds) {
      auto& figure = comparison.reports[index].scores[indexOf(score)];
      if (!figure || !figure->verdict) continue;
      const std::optional<DriftAllowance> drift = driftOf(score);
      figure->verdict = apartVerdictOf(*figure->verdict, drift, rules);
      const int pairs = drift ? drift->pairs : 0;
      if (pairs < kDriftPairsFor95)
        comparison.driftPairsKnown = std::min(comparison.driftPairsKnown, pairs);
      else
        comparison.largestDrift = std::max(comparison.largestDrift, drift->factor);
    }
  }
}

}  // namespace

void judgeWithinDrift(Comparison& comparison, const Report& baseline,
                      std::span<const RecordedRun> history, const VerdictRules& rules) {
  judgeEach(comparison, rules,
            [&](ScoreKind score) { return sessionDriftOf(baseline, score, history); });
}

void judgeWithinDrift(Comparison& comparison, const DriftAllowance& drift,
                      const VerdictRules& rules) {
  judgeEach(comparison, rules, [&](ScoreKind) { return std::optional(drift); });
}

}  // namespace keldoran
