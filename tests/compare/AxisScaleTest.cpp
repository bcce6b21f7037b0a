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

struct LogAxisCase {
  double lowest;
  double highest;
  std::vector<double> ticks;
};

// A log axis runs from the 1-2-5 tick at or below the lowest value to the one at or above the
// highest, across powers of ten.
TEST(AxisScale, LogTicksAreOneTwoFiveFromBelowTheLowestToAboveTheHighest) {
  const std::vector<LogAxisCase> cases{
      {3, 70, {2, 5, 10, 20, 50, 100}},
      {1, 10, {1, 2, 5, 10}},                     // ends on ticks: nothing beyond them
      {0.004, 0.3, {0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5}},
      {152934, 2000000, {100000, 200000, 500000, 1000000, 2000000}},
  };
  for (const LogAxisCase& axisCase : cases) {
    const std::vector<double> ticks = logAxisTicks(axisCase.lowest, axisCase.highest);
    ASSERT_EQ(ticks.size(), axisCase.ticks.size()) << axisCase.lowest;
    for (std::size_t tick = 0; tick < ticks.size(); ++tick)
      EXPECT_NEAR(ticks[tick], axisCase.ticks[tick], axisCase.ticks[tick] * 1e-9) << tick;
  }
  EXPECT_TRUE(spansADecade(152934, 1529340));
  EXPECT_FALSE(spansADecade(152934, 1529339));
  EXPECT_FALSE(spansADecade(0, 10));  // a log axis has no place for 0
}

}  // namespace
}  // namespace keldoran
