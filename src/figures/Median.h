#pragma once

#include <span>

namespace keldoran {

// The median of values already in ascending order: of an even count, the mean of the two middle
// values; 0 for none.
double medianOfSorted(std::span<const double> ascending);

// The same median of values in any order.
double medianOf(std::span<const double> values);

}  // namespace keldoran
