#include "figures/DriftAllowance.h"

#include <algorithm>
#include <cmath>

namespace keldoran {

std::optional<DriftAllowance> driftAllowanceOf(std::span<const double> mediansInTimeOrder) {
  DriftAllowance drift;
  for (std::size_t index = 1; index < mediansInTimeOrder.size(); ++index) {
    const double earlier = mediansInTimeOrder[index - 1];
    const double later = mediansInTimeOrder[index];
    if (!(earlier > 0.0) || !(later > 0.0)) continue;
    drift.factor = std::max(drift.factor, std::max(later / earlier, earlier / later));
    ++drift.pairs;
  }
  if (drift.pairs == 0) return std::nullopt;
  return drift;
}

Verdict apartVerdictOf(const Verdict& withinReports, const std::optional<DriftAllowance>& drift,
                       const VerdictRules& rules) {
  Verdict verdict = withinReports;
  if (!verdict.ratio) return verdict;
  if (!drift || drift->pairs < kDriftPairsFor95 || !verdict.interval95) {
    verdict.word = VerdictWord::NoVerdict;
    return verdict;
  }
  verdict.interval95 =
      RatioInterval{verdict.interval95->low / drift->factor,
                    verdict.interval95->high * drift->factor, verdict.interval95->coverage};
  verdict.word = isFasterBeyond(verdict, rules.thresholdFraction)   ? VerdictWord::Faster
                 : isSlowerBeyond(verdict, rules.thresholdFraction) ? VerdictWord::Slower
                                                                    : VerdictWord::Same;
  return verdict;
}

}  // namespace keldoran
