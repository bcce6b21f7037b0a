#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figures/MedianInterval.h"

namespace keldoran {
namespace {

struct IntervalCase {
  const char* name;
  std::vector<double> values;
  MedianInterval expected;
};

class MedianIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(MedianIntervalTest, OrderStatisticsThatHoldTheMedianWithTheirCoverage) {
  const IntervalCase& c = GetParam();
  const MedianInterval interval = medianIntervalOf(c.values);
  EXPECT_DOUBLE_EQ(interval.median, c.expected.median);
  EXPECT_DOUBLE_EQ(interval.lower, c.expected.lower);
  EXPECT_DOUBLE_EQ(interval.upper, c.expected.upper);
  EXPECT_NEAR(interval.coverage, c.expected.coverage, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, MedianIntervalTest,
    ::testing::Values(
        IntervalCase{"Nothing", {}, {0, 0, 0, 0}},
        IntervalCase{"OneRunHasNoCoverage", {100}, {100, 100, 100, 0}},
        // Below six values the whole range is all there is: 1 - 2/2^5 for five.
        IntervalCase{"FiveRunsTakeTheRange", {103, 99, 100, 101, 98}, {100, 98, 103, 0.9375}},
        IntervalCase{"SixRunsReachNinetyFive", {6, 1, 5, 2, 4, 3}, {3.5, 1, 6, 1 - 2.0 / 64}},
        // Nine: [x(2), x(8)], 1 - 2 * 10/512; the extremes fall outside.
        IntervalCase{"NineRunsDropTheExtremes",
                     {1000, 1, 2, 3, 4, 5, 6, 7, -1000},
                     {4, 1, 7, 1 - 20.0 / 512}},
        // Twenty: [x(6), x(15)], 1 - 2 * 21700/2^20.
        IntervalCase{"TwentyRuns",
                     {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
                     {10.5, 6, 15, 1 - 2 * 21700.0 / 1048576.0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MedianIntervalWidth, TheFartherEndAsAFractionOfTheMedian) {
  EXPECT_DOUBLE_EQ((MedianInterval{1000, 990, 1004, 0.96}).halfWidthFraction(), 0.01);
  EXPECT_DOUBLE_EQ((MedianInterval{1000, 999, 1008, 0.96}).halfWidthFraction(), 0.008);
  EXPECT_DOUBLE_EQ((MedianInterval{0, -1, 1, 0.96}).halfWidthFraction(), 0.0);
}

// A ± is shown only for an interval about as long on each side of its median and not wider than
// half of it; else its ends are.
TEST(MedianIntervalWidth, UnevenWhenOneSideOutgrowsTheOtherOrHalfTheMedian) {
  const std::pair<MedianInterval, bool> cases[] = {
      {{1000, 990, 1010, 0.96}, false},     // even
      {{1000, 1000, 1000, 0.96}, false},    // no width at all
      {{1000, 990, 1015, 0.96}, false},     // 1.5 times: still even
      {{1000, 990, 1016, 0.96}, true},      // beyond 1.5 times
      {{1000, 980, 1010, 0.96}, true},      // the lower side the longer
      {{1000, 1000, 1001, 0.96}, true},     // one side only
      {{1000, 600, 1500, 0.96}, false},     // wide but even, half the median on one side
      {{1000, 400, 1600, 0.96}, true},      // even, yet beyond half the median
      {{19351, 3100, 108600, 0.94}, true},  // "± 461.4 %" before
      {{0, -1, 1, 0.96}, true},             // a median of 0 has no scale for a ±
  };
  for (const auto& [interval, uneven] : cases) {
    EXPECT_EQ(interval.isUneven(), uneven)
        << interval.median << " in " << interval.lower << ".." << interval.upper;
  }
}

TEST(MedianIntervalWidth, AThousandRunsStillGiveNinetyFivePerCent) {
  std::vector<double> values;
  for (int value = 0; value < 1000; ++value) values.push_back(value);
  const MedianInterval interval = medianIntervalOf(values);
  EXPECT_GE(interval.coverage, 0.95);
  EXPECT_LT(interval.coverage, 0.96);
  EXPECT_NEAR(interval.upper - interval.lower, 62, 2);  // about 2 x 1.96 x sqrt(1000)/2
}

}  // namespace
}  // namespace keldoran
