/*
 * Checks overallScore, which weighs the processor by 1.5, adds video and disk and divides by 2.7.
 * For 1000, 800 and 500 that is 2800 / 2.7 ≈ 1037.04, expected as 1037. For three scores of -1 it
 * is -3.5 / 2.7 ≈ -1.30, expected as -2, so the result is rounded down, not to nearest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CaseName.h"
#include "results/OverallScore.h"

namespace keldoran {
namespace {

struct OverallCase {
  Scores scores;
  float overall;
};

class OverallScoreTest : public ::testing::TestWithParam<OverallCase> {};

TEST_P(OverallScoreTest, WeighsTheProcessorByOneAndAHalf) {
  const OverallCase& c = GetParam();
  EXPECT_EQ(overallScore(c.scores), c.overall);
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, OverallScoreTest,
    ::testing::Values(OverallCase{{1000, 800, 500, 0}, 1037}, OverallCase{{0, 13, 14, 0}, 10},
                      // 2700 / 2.7 is exactly 1000 once rounded to single precision, not 999.
                      OverallCase{{1000, 700, 500, 0}, 1000}, OverallCase{{0, 1500, 1200, 0}, 1000},
                      // A negative score counts like any other.
                      OverallCase{{-1, -1, -1, 0}, -2}),
    [](const ::testing::TestParamInfo<OverallCase>& info) {
      const Scores& scores = info.param.scores;
      return test::caseNameOf("cpu " + std::to_string(std::lround(scores.cpu)) + " video " +
                                 std::to_string(std::lround(scores.video)) + " disk " +
                                 std::to_string(std::lround(scores.disk)));
    });

}  // namespace
}  // namespace keldoran
