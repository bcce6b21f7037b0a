#include "figures/PairedVerdict.h"

#include <algorithm>
#include <cmath>

#include "figures/MedianInterval.h"

namespace keldoran {

std::vector<double> pairedRatiosOf(std::span<const double> baselineByRound,
                                   std::span<const double> candidateByRound) {
  std::vector<double> ratios;
  const std::size_t rounds = std::min(baselineByRound.size(), candidateByRound.size());
  for (std::size_t round = 0; round < rounds; ++round)
    if (baselineByRound[round] > 0.0 && std::isfinite(candidateByRound[round]))
      ratios.push_back(candidateByRound[round] / baselineByRound[round]);
  return ratios;
}

Verdict pairedVerdictOf(std::span<const double> baselineByRound,
                        std::span<const double> candidateByRound, const VerdictRules& rules) {
  const std::vector<double> ratios = pairedRatiosOf(baselineByRound, candidateByRound);
  Verdict verdict;
  if (ratios.empty()) return verdict;
  const MedianInterval interval = medianIntervalOf(ratios);
  verdict.ratio = interval.median;
  if (interval.coverage >= kIntervalConfidence)
    verdict.interval95 = RatioInterval{interval.lower, interval.upper, interval.coverage};
  verdict.word = !verdict.interval95                                ? VerdictWord::NoVerdict
                 : isFasterBeyond(verdict, rules.thresholdFraction) ? VerdictWord::Faster
                 : isSlowerBeyond(verdict, rules.thresholdFraction) ? VerdictWord::Slower
                                                                    : VerdictWord::Same;
  return verdict;
}

}  // namespace keldoran
