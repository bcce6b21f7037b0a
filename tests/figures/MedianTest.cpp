/*
 * Checks that medianOf, statisticsOf and medianIntervalOf give the same middle value for each
 * sample, so no figure built on one of them can drift from another. An empty sample gives 0 from
 * all three.
 */
#include <gtest/gtest.h>

#include <vector>

#include "figures/Median.h"
#include "figures/MedianInterval.h"
#include "figures/Statistics.h"

namespace keldoran {
namespace {

struct MedianCase {
  std::vector<double> values;
  double median;
};

class OneMedian : public ::testing::TestWithParam<MedianCase> {};

// The spread, the interval and the verdict's ratio all stand on the same middle value.
TEST_P(OneMedian, IsTheSameWhereverAFigureIsMade) {
  const MedianCase& c = GetParam();
  EXPECT_DOUBLE_EQ(medianOf(c.values), c.median);
  EXPECT_DOUBLE_EQ(statisticsOf(c.values).median, c.median);
  EXPECT_DOUBLE_EQ(medianIntervalOf(c.values).median, c.median);
}

// Even counts average the middle pair: {-2, -4, 10, -3} sorts to -4, -3, -2, 10 and gives (-3 +
// -2) / 2 = -2.5.
INSTANTIATE_TEST_SUITE_P(Samples, OneMedian,
                         ::testing::Values(MedianCase{{}, 0}, MedianCase{{7}, 7},
                                           MedianCase{{1000, 900, 950}, 950},
                                           MedianCase{{8, 2, 6, 4}, 5},
                                           MedianCase{{-2, -4, 10, -3}, -2.5}));

}  // namespace
}  // namespace keldoran
