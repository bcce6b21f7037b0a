#include "figures/RatioInterval.h"

#include <cmath>

#include "figures/MedianInterval.h"

namespace keldoran {

std::optional<RatioInterval> ratioIntervalOf(std::span<const double> baselineValues,
                                             std::span<const double> candidateValues,
                                             double confidence) {
  if (baselineValues.size() < 2 || candidateValues.size() < 2) return std::nullopt;
  const double eachConfidence = std::sqrt(confidence);
  const MedianInterval baseline = medianIntervalOf(baselineValues, eachConfidence);
  const MedianInterval candidate = medianIntervalOf(candidateValues, eachConfidence);
  // Scores are speeds: a baseline that may be 0 (or less, in a hand-made report) bounds nothing.
  if (!(baseline.lower > 0.0)) return std::nullopt;
  // The smallest and largest candidate over baseline for medians anywhere within their intervals.
  const double low = candidate.lower / (candidate.lower >= 0.0 ? baseline.upper : baseline.lower);
  const double high = candidate.upper / (candidate.upper >= 0.0 ? baseline.lower : baseline.upper);
  if (!std::isfinite(low) || !std::isfinite(high)) return std::nullopt;
  return RatioInterval{low, high, baseline.coverage * candidate.coverage};
}

}  // namespace keldoran
