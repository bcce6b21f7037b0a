#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/AxisScale.h"

namespace keldoran {
namespace {

struct AxisCase {
  double lowest;
  double highest;
  AxisScale expected;
  std::vector<std::string> labels;  // the first two
};

TEST(AxisScale, RoundsToReadableStepsAndStartsAtZeroWhereTheValuesAllowIt) {
  const std::vector<AxisCase> cases{
      // A tick run and a precise run: far apart, so from 0.
      {152934, 439698, {0, 500000, 100000}, {"0", "100000"}},
      // Runs within 2 %: 0 would flatten them.
      {1190500, 1209800, {1190000, 1210000, 5000}, {"1190000", "1195000"}},
      // One value: from 0 to a step above it.
      {152934, 152934, {0, 200000, 50000}, {"0", "50000"}},
      // Below 1: as many decimals as the step needs.
      {0.9, 1.1, {0.9, 1.1, 0.05}, {"0.90", "0.95"}},
      // Rounding both ends out would make six steps of 0.2: the next step, 0.5, is taken.
      {1.1, 2.05, {1.0, 2.5, 0.5}, {"1.0", "1.5"}},
  };
  for (const AxisCase& axisCase : cases) {
    const AxisScale axis = readableAxis(axisCase.lowest, axisCase.highest, 5);
    EXPECT_DOUBLE_EQ(axis.low, axisCase.expected.low) << axisCase.lowest;
    EXPECT_DOUBLE_EQ(axis.high, axisCase.expected.high) << axisCase.lowest;
    EXPECT_DOUBLE_EQ(axis.step, axisCase.expected.step) << axisCase.lowest;
    EXPECT_EQ(axisLabel(axis, axis.low), axisCase.labels[0]);
    EXPECT_EQ(axisLabel(axis, axis.low + axis.step), axisCase.labels[1]);
  }
}

}  // namespace
}  // namespace keldoran
