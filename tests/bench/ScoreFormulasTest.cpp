/*
 * Checks the score formulas against worked numbers: each test's score from an elapsed time, and
 * the overall score from the three test scores. It also checks the elapsed time between two
 * tick-clock readings and which elapsed time the score uses for each clock kind. Case names are
 * built from each case's numbers through the test helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CaseName.h"
#include "bench/ScoreFormulas.h"

namespace keldoran {
namespace {

// A formula, one elapsed time and the floored score it must give.
struct TestScoreCase {
  const char* name;
  float (*formula)(float);
  float elapsedSeconds;
  float score;
};

class TestScoreTest : public ::testing::TestWithParam<TestScoreCase> {};

// Compared exactly, not within a tolerance, so the flooring and single-precision rounding count.
// The cpu cases agree with 8400 over the time (840 × 10, 700000 × 0.012), and video at 16 s gives
// 937 from 937.5.
TEST_P(TestScoreTest, ElapsedSecondsGiveTheFlooredScore) {
  const TestScoreCase& c = GetParam();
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
                      TestScoreCase{"disk", diskScore, 3.0f, 2333.0f}),
    [](const ::testing::TestParamInfo<TestScoreCase>& info) {
      // The elapsed time is part of the name, which keeps cases that share a formula distinct.
      return test::caseNameOf(std::string(info.param.name) + " " +
                                 test::decimalText(info.param.elapsedSeconds) + " seconds");
    });

struct OverallCase {
  float cpu;
  float video;
  float disk;
  float overall;
};

class OverallScoreTest : public ::testing::TestWithParam<OverallCase> {};

// Traced: (1.5 × 1000 + 800 + 500) / 2.7 = 1037.04, floored to 1037. Scores of -1 each give -3.5 /
// 2.7 = -1.30, floored to -2.
TEST_P(OverallScoreTest, WeighsTheProcessorByOneAndAHalf) {
  const OverallCase& c = GetParam();
  EXPECT_EQ(overallScore(c.cpu, c.video, c.disk), c.overall);
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, OverallScoreTest,
    ::testing::Values(OverallCase{1000, 800, 500, 1037}, OverallCase{0, 13, 14, 10},
                      // 2700 / 2.7 is exactly 1000 once rounded to single precision, not 999.
                      OverallCase{1000, 700, 500, 1000}, OverallCase{0, 1500, 1200, 1000},
                      // A negative score counts like any other.
                      OverallCase{-1, -1, -1, -2}),
    [](const ::testing::TestParamInfo<OverallCase>& info) {
      const OverallCase& c = info.param;
      return test::caseNameOf("cpu " + std::to_string(std::lround(c.cpu)) + " video " +
                                 std::to_string(std::lround(c.video)) + " disk " +
                                 std::to_string(std::lround(c.disk)));
    });

TEST(ElapsedBetweenReadingsTest, MeasuresTheDifferenceOfTwoReadings) {
  // A plain difference when the second reading is later than the first by more than a tick.
  EXPECT_FLOAT_EQ(elapsedBetweenReadings(36000.0f, 36010.5f), 10.5f);
}

TEST(ElapsedBetweenReadingsTest, ReadingsWithinOneTickCountAsOneTick) {
  const float oneTick = static_cast<float>(kTickSeconds);
  EXPECT_EQ(elapsedBetweenReadings(36000.0f, 36000.0f), oneTick);
  // Readings 0.01 s apart are still within one tick, so they count as one tick; a zero-length run
  // still scores above zero.
  EXPECT_EQ(elapsedBetweenReadings(500.25f, 500.26f), oneTick);
  EXPECT_GT(cpuScore(elapsedBetweenReadings(100.0f, 100.0f)), 0.0f);
}

TEST(ElapsedBetweenReadingsTest, ARunAcrossMidnightGetsItsDayBack) {
  // A second reading below the first is taken as falling on the next day: 86399 to 1 is 2 s, and
  // 86390.5 to 9.5 is 19 s.
  EXPECT_FLOAT_EQ(elapsedBetweenReadings(86399.0f, 1.0f), 2.0f);
  EXPECT_FLOAT_EQ(elapsedBetweenReadings(86390.5f, 9.5f), 19.0f);
}

// The precise time is used as measured, however short; only a time of exactly zero becomes a tick.
struct PreciseElapsedCase {
  double preciseSeconds;
  float expected;
};

class PreciseElapsedTest : public ::testing::TestWithParam<PreciseElapsedCase> {};

TEST_P(PreciseElapsedTest, OnlyZeroBecomesOneTick) {
  TestTiming timing;
  timing.tickSeconds = 3.0f;
  timing.preciseSeconds = GetParam().preciseSeconds;
  // The 3 s tick time is ignored on the precise clock and used unchanged on the tick clock.
  EXPECT_EQ(elapsedForScore(timing, ClockKind::Precise), GetParam().expected);
  EXPECT_EQ(elapsedForScore(timing, ClockKind::Ticks), 3.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Substitution, PreciseElapsedTest,
    ::testing::Values(PreciseElapsedCase{0.0, static_cast<float>(kTickSeconds)},
                      PreciseElapsedCase{0.000001, 0.000001f},
                      PreciseElapsedCase{0.013228, 0.013228f}, PreciseElapsedCase{0.05, 0.05f},
                      PreciseElapsedCase{2.5, 2.5f}),
    [](const ::testing::TestParamInfo<PreciseElapsedCase>& info) {
      return test::caseNameOf("measured " + test::decimalText(info.param.preciseSeconds) +
                                 " seconds");
    });

TEST(PreciseElapsed, ATimeBelowOneTickScoresAboveTheTickCeiling) {
  TestTiming timing;
  timing.preciseSeconds = 0.013228;
  const float ceiling = cpuScore(static_cast<float>(kTickSeconds));
  // The one-tick score is the highest the tick clock can give, since it never counts less than a
  // tick. A precise time of 0.013228 s, below a tick, scores higher.
  EXPECT_EQ(ceiling, 152934.0f);
  EXPECT_GT(cpuScore(elapsedForScore(timing, ClockKind::Precise)), ceiling);
}

}  // namespace
}  // namespace keldoran
