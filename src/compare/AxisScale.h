#pragma once

#include <string>
#include <vector>

namespace keldoran {

// A value axis a reader can take in at a glance: from `low` to `high` in equal steps of 1, 2 or 5
// times a power of ten.
struct AxisScale {
  double low = 0.0;
  double high = 1.0;
  double step = 1.0;
};

// The axis for values from `lowest` to `highest` in at most `mostSteps` steps; it starts at 0 when
// the values are not negative and the lowest is at most half the highest (or all are equal), since
// there a cut-off axis would magnify the differences more than it shows them.
AxisScale readableAxis(double lowest, double highest, int mostSteps);

// A value on the axis with as many decimals as its step needs: "250000", "0.5".
std::string axisLabel(const AxisScale& axis, double value);

// Whether values from `lowest` to `highest` span a power of ten or more, where a linear axis
// would flatten the lower ones: then a log axis shows them.
bool spansADecade(double lowest, double highest);

// A log axis's ticks for values from `lowest` to `highest` (both above 0): 1, 2 and 5 times each
// power of ten, from the tick at or below the lowest to the one at or above the highest.
std::vector<double> logAxisTicks(double lowest, double highest);

}  // namespace keldoran
