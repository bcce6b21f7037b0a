#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "figures/Statistics.h"

namespace keldoran {
namespace {

struct StatisticsCase {
  std::vector<double> values;
  double median;
  double minimum;
  double maximum;
  double coefficientOfVariation;
};

class StatisticsTest : public ::testing::TestWithParam<StatisticsCase> {};

TEST_P(StatisticsTest, MedianExtremesAndSampleCoefficientOfVariation) {
  const StatisticsCase& c = GetParam();
  const Statistics statistics = statisticsOf(c.values);
  EXPECT_EQ(statistics.values, c.values);
  EXPECT_DOUBLE_EQ(statistics.median, c.median);
  EXPECT_DOUBLE_EQ(statistics.minimum, c.minimum);
  EXPECT_DOUBLE_EQ(statistics.maximum, c.maximum);
  EXPECT_NEAR(statistics.coefficientOfVariation, c.coefficientOfVariation, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, StatisticsTest,
    ::testing::Values(
        // One run has no spread.
        StatisticsCase{{635009}, 635009, 635009, 635009, 0},
        // Unsorted odd count: the middle of the sorted values; s = 50, mean 950.
        StatisticsCase{{1000, 900, 950}, 950, 900, 1000, 50.0 / 950.0},
        // Even count: the mean of the two middle values; s = sqrt(20/3), mean 5.
        StatisticsCase{{8, 2, 6, 4}, 5, 2, 8, 2.5819888974716112 / 5.0},
        // Equal values and a mean of zero both give no spread rather than a division by zero.
        StatisticsCase{{7, 7, 7}, 7, 7, 7, 0}, StatisticsCase{{-1, 1}, 0, -1, 1, 0},
        // Negative scores (a run across midnight) still measure the spread against |mean|.
        StatisticsCase{{-2, -4}, -3, -4, -2, 1.4142135623730951 / 3.0}),
    [](const ::testing::TestParamInfo<StatisticsCase>& info) {
      std::string name = "Of";
      for (const double value : info.param.values) {
        if (name.size() > 2) name += '_';
        name += (value < 0 ? "Minus" : "") + std::to_string(std::llround(std::fabs(value)));
      }
      return name;
    });

TEST(StatisticsText, MedianAndCoefficientOfVariationAsPrintedBesideAScore) {
  EXPECT_EQ(medianAndSpreadText(statisticsOf(std::vector<double>{1000, 900, 950})),
            "median 950, CV 5.3%");
  EXPECT_EQ(medianAndSpreadText(statisticsOf(std::vector<double>{3, 4})), "median 3.5, CV 20.2%");
}

}  // namespace
}  // namespace keldoran
