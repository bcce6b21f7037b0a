/*
 * Checks the score formulas against fixed expected values, with exact equality, so each case pins
 * down both the flooring and the single-precision rounding. It also checks how the time between
 * two time-of-day readings is measured. That includes the minimum of one tick for readings that
 * fall too close together, and the day added back when a run passes midnight.
 */
#include <gtest/gtest.h>

#include "results/ScoreFormulas.h"

namespace keldoran {
namespace {

// One formula case: the name is printed on failure only, and `score` is the exact floored value
// expected.
struct TestScoreCase {
  const char* name;
  float (*formula)(float);
  float elapsedSeconds;
  float score;
};

class TestScoreTest : public ::testing::TestWithParam<TestScoreCase> {};

TEST_P(TestScoreTest, ElapsedSecondsGiveTheFlooredScore) {
  const TestScoreCase& c = GetParam();
  // Exact comparison on purpose: a value off by one ulp, or not floored, fails.
  EXPECT_EQ(c.formula(c.elapsedSeconds), c.score)
      << c.name << " after " << c.elapsedSeconds << " s";
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, TestScoreTest,
    ::testing::Values(TestScoreCase{"cpu", cpuScore, 10.0f, 840.0f},
                      // The single-precision 1.2 lifts the product just above 700000.
                      TestScoreCase{"cpu", cpuScore, 0.012f, 700000.0f},
                      // Just below 525000: rounding the product to single precision would reach it.
                      TestScoreCase{"cpu", cpuScore, 0.016f, 524999.0f},
                      TestScoreCase{"video", videoScore, 30.0f, 500.0f},
                      TestScoreCase{"video", videoScore, 16.0f, 937.0f},
                      TestScoreCase{"disk", diskScore, 12.5f, 560.0f},
                      TestScoreCase{"disk", diskScore, 3.0f, 2333.0f}));

// `overall` is the floored weighted result expected for the four scores in `scores`.
struct OverallCase {
  Scores scores;
  float overall;
};

class OverallScoreTest : public ::testing::TestWithParam<OverallCase> {};

TEST_P(OverallScoreTest, WeighsTheProcessorByOneAndAHalf) {
  const OverallCase& c = GetParam();
  EXPECT_EQ(overallScore(c.scores), c.overall);
}

// The first case traces as 1000 * 1.5 + 800 + 500 = 2800, and 2800 / 2.7 is about 1037.04, floored
// to 1037. The last case shows flooring towards minus infinity: (-1.5 - 2) / 2.7 is about -1.3,
// which gives -2, not -1.
INSTANTIATE_TEST_SUITE_P(
    Formulas, OverallScoreTest,
    ::testing::Values(OverallCase{{1000, 800, 500, 0}, 1037}, OverallCase{{0, 13, 14, 0}, 10},
                      // 2700 / 2.7 is exactly 1000 once rounded to single precision, not 999.
                      OverallCase{{1000, 700, 500, 0}, 1000}, OverallCase{{0, 1500, 1200, 0}, 1000},
                      // A negative score counts like any other.
                      OverallCase{{-1, -1, -1, 0}, -2}));

TEST(ElapsedBetweenReadingsTest, MeasuresTheDifferenceOfTwoReadings) {
  EXPECT_FLOAT_EQ(elapsedBetweenReadings(36000.0f, 36010.5f), 10.5f);
}

// Equal readings, and readings closer than a tick, both give exactly one tick. The last check
// shows this keeps a CPU score finite and positive rather than dividing by zero.
TEST(ElapsedBetweenReadingsTest, ReadingsWithinOneTickCountAsOneTick) {
  const float oneTick = static_cast<float>(kTickSeconds);
  EXPECT_EQ(elapsedBetweenReadings(36000.0f, 36000.0f), oneTick);
  EXPECT_EQ(elapsedBetweenReadings(500.25f, 500.26f), oneTick);
  EXPECT_GT(cpuScore(elapsedBetweenReadings(100.0f, 100.0f)), 0.0f);
}

// The later reading is smaller, so a day is added back: 1 + 86400 - 86399 = 2 seconds.
TEST(ElapsedBetweenReadingsTest, ARunAcrossMidnightGetsItsDayBack) {
  EXPECT_FLOAT_EQ(elapsedBetweenReadings(86399.0f, 1.0f), 2.0f);
  EXPECT_FLOAT_EQ(elapsedBetweenReadings(86390.5f, 9.5f), 19.0f);
}

}  // namespace
}  // namespace keldoran
