#pragma once

#include <optional>
#include <span>

#include "figures/MedianInterval.h"

namespace keldoran {

// A distribution-free interval for the ratio of a candidate's median to a baseline's, made of the
// two medians' order-statistics intervals (see MedianInterval): each is taken at the square root of
// the confidence, so that the two independent sets of runs hold their medians together, and the
// ratio within the interval's ends, with at least the confidence. The same values always give the
// same interval.
struct RatioInterval {
  double low = 0.0;
  double high = 0.0;
  // The chance that the interval holds the true ratio: the product of the two medians' coverages,
  // 95 % or a little more from seven runs a side on; below that the whole ranges are taken.
  double coverage = 0.0;

  bool operator==(const RatioInterval&) const = default;
};

// The fewest runs on each side whose interval reaches 95 %.
inline constexpr int kFewestRunsForRatioConfidence = 7;
// The fewest runs on each side whose interval reaches 97.5 %, each clock's half of two.
inline constexpr int kFewestRunsForEachClockConfidence = 8;

// None with fewer than two values on either side, or when the baseline's interval reaches 0, where
// no finite ratio bounds it; at 95 % unless another confidence is asked for.
std::optional<RatioInterval> ratioIntervalOf(std::span<const double> baselineValues,
                                             std::span<const double> candidateValues,
                                             double confidence = kIntervalConfidence);

}  // namespace keldoran
