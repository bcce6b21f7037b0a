#include "figures/MedianInterval.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "figures/Median.h"

namespace keldoran {
namespace {

// P(X <= k) for X ~ Binomial(n, 1/2), summed in logarithms so a thousand runs do not overflow.
double binomialHalfAtMost(std::size_t n, std::size_t k) {
  double sum = 0.0;
  for (std::size_t i = 0; i <= k; ++i) {
    const double logChoose = std::lgamma(static_cast<double>(n) + 1.0) -
                             std::lgamma(static_cast<double>(i) + 1.0) -
                             std::lgamma(static_cast<double>(n - i) + 1.0);
    sum += std::exp(logChoose - static_cast<double>(n) * std::log(2.0));
  }
  return sum;
}

}  // namespace

double MedianInterval::halfWidthFraction() const {
  if (median == 0.0) return 0.0;
  return std::max(median - lower, upper - median) / std::fabs(median);
}

bool MedianInterval::isUneven() const {
  const double below = median - lower;
  const double above = upper - median;
  const double widest = kWidestEvenSide * std::fabs(median);
  if (below > widest || above > widest) return true;
  return std::max(below, above) > kUnevenSideRatio * std::min(below, above);
}

MedianInterval medianIntervalOf(std::span<const double> values, double confidence) {
  MedianInterval interval;
  if (values.empty()) return interval;
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  const std::size_t middle = n / 2;
  interval.median = medianOfSorted(sorted);
  interval.lower = sorted.front();
  interval.upper = sorted.back();
  if (n < 2) return interval;
  // The interval [x(k), x(n-k+1)] misses the median with chance 2 P(X <= k-1); take the largest
  // k (1-based) that keeps the coverage at the confidence, and the whole range when none does.
  std::size_t k = 1;
  while (k + 1 <= middle && 1.0 - 2.0 * binomialHalfAtMost(n, k) >= confidence) ++k;
  interval.lower = sorted[k - 1];
  interval.upper = sorted[n - k];
  interval.coverage = 1.0 - 2.0 * binomialHalfAtMost(n, k - 1);
  return interval;
}

}  // namespace keldoran
