#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "CaseName.h"
#include "figures/Median.h"
#include "figures/MedianInterval.h"
#include "figures/RatioInterval.h"

namespace keldoran {
namespace {

std::vector<double> countingUpTo(int count) {
  std::vector<double> values;
  for (int value = 1; value <= count; ++value) values.push_back(100.0 + value);
  return values;
}

struct CoverageCase {
  int baselineRuns;
  int candidateRuns;
  double coverage;
};

class RatioCoverage : public ::testing::TestWithParam<CoverageCase> {};

// The two medians' coverages multiply: the whole range of n runs holds a median with 1 - 2/2^n.
TEST_P(RatioCoverage, IsTheProductOfTheTwoMediansCoverages) {
  const CoverageCase& c = GetParam();
  const auto interval =
      ratioIntervalOf(countingUpTo(c.baselineRuns), countingUpTo(c.candidateRuns));
  ASSERT_TRUE(interval);
  EXPECT_NEAR(interval->coverage, c.coverage, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RatioCoverage,
    ::testing::Values(CoverageCase{2, 2, 0.25}, CoverageCase{5, 5, 0.9375 * 0.9375},
                      CoverageCase{6, 6, 0.96875 * 0.96875},
                      CoverageCase{6, 7, 0.96875 * (1 - 2.0 / 128)},
                      // Twelve runs reach the square root of 95 % without their extremes.
                      CoverageCase{12, 12, (1 - 26.0 / 4096) * (1 - 26.0 / 4096)}),
    [](const auto& info) {
      return "Of" + std::to_string(info.param.baselineRuns) + "And" +
             std::to_string(info.param.candidateRuns);
    });

TEST(RatioCoverage, ReachesNinetyFivePerCentFromTheFewestRunsItNames) {
  const int fewest = kFewestRunsForRatioConfidence;
  EXPECT_GE(ratioIntervalOf(countingUpTo(fewest), countingUpTo(fewest))->coverage,
            kIntervalConfidence);
  EXPECT_LT(ratioIntervalOf(countingUpTo(fewest - 1), countingUpTo(fewest - 1))->coverage,
            kIntervalConfidence);
  const auto thousand = ratioIntervalOf(countingUpTo(1000), countingUpTo(1000));
  EXPECT_GE(thousand->coverage, kIntervalConfidence);
  EXPECT_LT(thousand->coverage, 0.96);
}

struct BoundsCase {
  const char* name;
  std::vector<double> baseline;
  std::vector<double> candidate;
  std::optional<RatioInterval> bounds;
};

class RatioBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(RatioBounds, HoldEveryRatioOfTheTwoMediansIntervals) {
  const BoundsCase& c = GetParam();
  const auto interval = ratioIntervalOf(c.baseline, c.candidate);
  ASSERT_EQ(interval.has_value(), c.bounds.has_value());
  if (!c.bounds) return;
  EXPECT_DOUBLE_EQ(interval->low, c.bounds->low);
  EXPECT_DOUBLE_EQ(interval->high, c.bounds->high);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RatioBounds,
    ::testing::Values(
        BoundsCase{"lowest over highest, highest over lowest",
                   {100, 200},
                   {300, 600},
                   RatioInterval{1.5, 6.0}},
        // A negative candidate is smallest over the smallest baseline, not the largest.
        BoundsCase{"a candidate across zero", {100, 200}, {-50, 50}, RatioInterval{-0.5, 0.5}},
        BoundsCase{"one run on a side", {100}, {100, 110}, std::nullopt},
        BoundsCase{"a baseline reaching zero", {0, 100}, {100, 110}, std::nullopt},
        BoundsCase{"a baseline below zero", {-10, 100}, {100, 110}, std::nullopt}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// Skewed, heavy-tailed runs of a known median: the interval holds the true ratio at least as
// often as it says, whatever the shape of the runs.
TEST(RatioBounds, HoldTheTrueRatioAsOftenAsTheirCoverageSays) {
  std::mt19937_64 random(20261213);
  const auto exponential = [&random] {
    const double uniform = (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
    return -std::log(uniform);
  };
  const double trueRatio = 1.1;  // both scale the same shape, whose median is ln 2
  constexpr int kTrials = 4000;
  int held = 0;
  double statedCoverage = 0.0;
  for (int trial = 0; trial < kTrials; ++trial) {
    std::vector<double> baseline;
    std::vector<double> candidate;
    for (int run = 0; run < 5; ++run) baseline.push_back(1000.0 * exponential());
    for (int run = 0; run < 9; ++run) candidate.push_back(1100.0 * exponential());
    const auto interval = ratioIntervalOf(baseline, candidate);
    ASSERT_TRUE(interval);
    statedCoverage = interval->coverage;
    if (interval->low <= trueRatio && trueRatio <= interval->high) ++held;
  }
  // 4,000 trials put the count within about 0.5 % of its chance; the seed fixes it.
  EXPECT_GE(static_cast<double>(held) / kTrials, statedCoverage - 0.01)
      << held << " of " << kTrials;
}

}  // namespace
}  // namespace keldoran
