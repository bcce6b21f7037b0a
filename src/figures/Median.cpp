/*
 * Computes medians: medianOf sorts a copy of its input and hands it to medianOfSorted, which reads
 * the middle.
 */
#include "figures/Median.h"

#include <algorithm>
#include <vector>

namespace keldoran {

double medianOfSorted(std::span<const double> ascending) {
  if (ascending.empty()) return 0.0;
  const std::size_t middle = ascending.size() / 2;
  if (ascending.size() % 2 == 1) return ascending[middle];
  // Four values 1, 2, 3, 4: middle is 2, giving (2 + 3) / 2 = 2.5.
  return (ascending[middle - 1] + ascending[middle]) / 2.0;
}

double medianOf(std::span<const double> values) {
  std::vector<double> ascending(values.begin(), values.end());
  std::sort(ascending.begin(), ascending.end());
  return medianOfSorted(ascending);
}

}  // namespace keldoran
