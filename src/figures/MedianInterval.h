#pragma once

#include <span>

namespace keldoran {

// A distribution-free confidence interval for the median of repeated runs, from the order
// statistics: the same values always give the same interval.
struct MedianInterval {
  double median = 0.0;
  double lower = 0.0;
  double upper = 0.0;
  // The chance that the interval holds the true median: 95 % or a little more from six values on;
  // below six no pair of values reaches 95 %, and the whole range is taken with what it gives.
  double coverage = 0.0;

  // The larger distance from the median to an end, as a fraction of the median; 0 for a median of 0.
  double halfWidthFraction() const;

  // Whether a ± of halfWidthFraction would misstate it, so that its two ends are shown instead:
  // one side longer than kUnevenSideRatio times the other, or either side beyond kWidestEvenSide
  // of the median.
  bool isUneven() const;

  bool operator==(const MedianInterval&) const = default;
};

// A ± stands for both sides while the longer is at most this many times the shorter.
inline constexpr double kUnevenSideRatio = 1.5;
// A side longer than this fraction of the median says more by its end than by a ±.
inline constexpr double kWidestEvenSide = 0.5;

// Every interval shown is a 95 % one: of a median, and of a ratio of two medians.
inline constexpr double kIntervalConfidence = 0.95;

// The narrowest such interval whose coverage is at least `confidence`, else the whole range; a
// single value is its own interval with no coverage, an empty list gives all zeros.
MedianInterval medianIntervalOf(std::span<const double> values,
                                double confidence = kIntervalConfidence);

}  // namespace keldoran
