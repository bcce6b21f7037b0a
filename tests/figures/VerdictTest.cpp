#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CaseName.h"
#include "figures/Verdict.h"

namespace keldoran {
namespace {

// Given runs' values and a threshold, the ratio, interval and word that are known to be right.
struct VerdictCase {
  const char* name;
  std::vector<double> baseline;
  std::vector<double> candidate;
  double thresholdPercent;
  std::optional<double> ratio;
  std::optional<RatioInterval> interval;  // exactly, when every resample gives the same
  bool intervalStraddlesOne;              // when the bounds are left to the resampling
  VerdictWord word;
};

class VerdictArithmetic : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictArithmetic, GivesTheKnownRatioIntervalAndWord) {
  const VerdictCase& given = GetParam();
  const Verdict verdict =
      verdictOf(given.baseline, given.candidate, VerdictRules{given.thresholdPercent / 100.0});
  ASSERT_EQ(verdict.ratio.has_value(), given.ratio.has_value());
  if (given.ratio) {
    EXPECT_DOUBLE_EQ(*verdict.ratio, *given.ratio);
  }
  if (given.interval) {
    ASSERT_TRUE(verdict.interval95);
    EXPECT_DOUBLE_EQ(verdict.interval95->low, given.interval->low);
    EXPECT_DOUBLE_EQ(verdict.interval95->high, given.interval->high);
  } else if (given.intervalStraddlesOne) {
    ASSERT_TRUE(verdict.interval95);
    EXPECT_LT(verdict.interval95->low, 1.0);
    EXPECT_GT(verdict.interval95->high, 1.0);
  } else if (given.baseline.size() < 2 || given.candidate.size() < 2) {
    EXPECT_FALSE(verdict.interval95) << "one run gives no interval";
  }
  EXPECT_STREQ(verdictWordText(verdict.word), verdictWordText(given.word));
  EXPECT_STREQ(verdictWordText(verdictWordOf(given.baseline, given.candidate,
                                             VerdictRules{given.thresholdPercent / 100.0})),
               verdictWordText(given.word))
      << "the word alone";
}

INSTANTIATE_TEST_SUITE_P(
    Samples, VerdictArithmetic,
    ::testing::Values(
        VerdictCase{"steady and ten percent faster", {100, 100, 100}, {110, 110, 110}, 2, 1.1,
                    RatioInterval{1.1, 1.1}, false, VerdictWord::Faster},
        VerdictCase{"steady and five percent slower", {200, 200, 200, 200}, {190, 190, 190, 190},
                    2, 0.95, RatioInterval{0.95, 0.95}, false, VerdictWord::Slower},
        VerdictCase{"sure but inside the threshold", {100, 100, 100}, {101, 101, 101}, 2, 1.01,
                    RatioInterval{1.01, 1.01}, false, VerdictWord::Same},
        VerdictCase{"sure but inside a wider threshold", {100, 100, 100}, {96, 96, 96}, 5, 0.96,
                    RatioInterval{0.96, 0.96}, false, VerdictWord::Same},
        VerdictCase{"beyond the threshold but noise", {90, 100, 110}, {93, 103, 113}, 2, 1.03,
                    std::nullopt, true, VerdictWord::Same},
        VerdictCase{"even counts take the middle pair", {100, 200}, {300, 300}, 2, 2.0,
                    RatioInterval{1.5, 3.0}, false, VerdictWord::Faster},
        VerdictCase{"one run each, beyond the threshold", {100}, {97}, 2, 0.97, std::nullopt,
                    false, VerdictWord::Slower},
        VerdictCase{"one run each, inside the threshold", {100}, {99}, 2, 0.99, std::nullopt,
                    false, VerdictWord::Same},
        VerdictCase{"one run against several", {100}, {120, 121, 119}, 2, 1.2, std::nullopt,
                    false, VerdictWord::Faster},
        VerdictCase{"a baseline of zero has no ratio", {0, 0, 0}, {100, 100, 100}, 2,
                    std::nullopt, std::nullopt, false, VerdictWord::NoVerdict},
        VerdictCase{"resamples of zero give no interval", {0, 100, 100}, {100, 100, 100}, 2, 1.0,
                    std::nullopt, false, VerdictWord::Same}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// Resampling {100, 200} gives a median of 100, 150 or 200 with chances 1/4, 1/2, 1/4: the
// central 95 % reaches both ends.
TEST(MedianInterval, OfTwoValuesSpansBoth) {
  const std::vector<double> values{100, 200};
  const auto interval = medianInterval95(values, {});
  ASSERT_TRUE(interval);
  EXPECT_DOUBLE_EQ(interval->low, 100);
  EXPECT_DOUBLE_EQ(interval->high, 200);
  EXPECT_FALSE(medianInterval95(std::vector<double>{100}, {}));
}

TEST(MedianInterval, IsTheSameEveryTimeAndNarrowsWithMoreRuns) {
  std::vector<double> few{980, 1010, 995, 1020, 1000};
  std::vector<double> many;
  for (int round = 0; round < 40; ++round) many.insert(many.end(), few.begin(), few.end());
  const auto first = medianInterval95(few, {});
  const auto again = medianInterval95(few, {});
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->low, again->low);
  EXPECT_EQ(first->high, again->high);
  const auto narrow = medianInterval95(many, {});
  ASSERT_TRUE(narrow);
  EXPECT_LT(narrow->high - narrow->low, first->high - first->low);
  EXPECT_LE(first->low, 1000);
  EXPECT_GE(first->high, 1000);
}

// The gate: slower by more than the limit, and sure of it.
struct GateCase {
  const char* name;
  Verdict verdict;
  double limitPercent;
  bool fails;
};

class SlowerGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(SlowerGate, FailsOnlyASureSlowdownBeyondTheLimit) {
  EXPECT_EQ(isSlowerBeyond(GetParam().verdict, GetParam().limitPercent / 100.0),
            GetParam().fails);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, SlowerGate,
    ::testing::Values(
        GateCase{"sure and beyond", {0.90, RatioInterval{0.88, 0.92}, VerdictWord::Slower}, 5,
                 true},
        GateCase{"sure but within", {0.96, RatioInterval{0.95, 0.97}, VerdictWord::Slower}, 5,
                 false},
        GateCase{"beyond but noise", {0.90, RatioInterval{0.80, 1.02}, VerdictWord::Same}, 5,
                 false},
        GateCase{"one run beyond", {0.94, std::nullopt, VerdictWord::Slower}, 5, true},
        GateCase{"exactly at the limit", {0.95, std::nullopt, VerdictWord::Slower}, 5, false},
        GateCase{"faster", {1.20, RatioInterval{1.1, 1.3}, VerdictWord::Faster}, 5, false},
        GateCase{"no ratio", {std::nullopt, std::nullopt, VerdictWord::NoVerdict}, 5, false}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

}  // namespace
}  // namespace keldoran
