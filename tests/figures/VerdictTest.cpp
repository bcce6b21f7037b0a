/*
 * Tests verdictOf, which turns baseline and candidate run values into a median ratio, a 95 %
 * interval around it and a word, and the slowdown gate that reads such a verdict. The first suite
 * starts from raw values and a threshold in percent and checks all three results. The second
 * starts from ready-made verdicts with a limit in percent and checks that gateFindingOf and
 * isSurelySlowerBy agree, the latter being true exactly when the finding is SurelySlower.
 */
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
  // Empty when the baseline median is zero, as no ratio can then be formed.
  std::optional<double> ratio;
  std::optional<RatioInterval> interval;  // its bounds; the coverage is RatioInterval's to test
  VerdictWord word;
};

class VerdictArithmetic : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictArithmetic, GivesTheKnownRatioIntervalAndWord) {
  const VerdictCase& given = GetParam();
  // Percentages are divided by 100 here, so a threshold of 2 reaches VerdictRules as 0.02.
  const Verdict verdict =
      verdictOf(given.baseline, given.candidate, VerdictRules{given.thresholdPercent / 100.0});
  // Presence is asserted before values are compared, so a missing optional stops the test before
  // it would be dereferenced.
  ASSERT_EQ(verdict.ratio.has_value(), given.ratio.has_value());
  if (given.ratio) {
    EXPECT_DOUBLE_EQ(*verdict.ratio, *given.ratio);
  }
  ASSERT_EQ(verdict.interval95.has_value(), given.interval.has_value());
  if (given.interval) {
    EXPECT_DOUBLE_EQ(verdict.interval95->low, given.interval->low);
    EXPECT_DOUBLE_EQ(verdict.interval95->high, given.interval->high);
  }
  // Words are compared as their text, so a mismatch shows readable words.
  EXPECT_STREQ(verdictWordText(verdict.word), verdictWordText(given.word));
}

// Ten runs at the middle value plus one tiny and one huge run. Once sorted, the outliers sit at
// the two ends, so the median is the middle value, and with twelve runs the interval's order
// statistics skip them as well.
std::vector<double> twelveWithOutliers(double middle) {
  std::vector<double> values(10, middle);
  values.push_back(1);
  values.push_back(100000);
  return values;
}

// The ratio is the candidate median over the baseline median, so 110 against 100 gives 1.1 and the
// word Faster. In the noise case, 103 / 100 = 1.03 passes the 2 % threshold, but the interval from
// 93/110 ≈ 0.85 to 113/90 ≈ 1.26 reaches both sides of 1, so the word stays Same. For even counts
// the baseline median is 150 and the candidate median 300, giving a ratio of 2.0 and bounds of
// 300/200 = 1.5 and 300/100 = 3.0. With one run on a side there is no interval, and the word
// follows the ratio alone.
INSTANTIATE_TEST_SUITE_P(
    Samples, VerdictArithmetic,
    ::testing::Values(
        VerdictCase{"steady and ten percent faster",
                    {100, 100, 100},
                    {110, 110, 110},
                    2,
                    1.1,
                    RatioInterval{1.1, 1.1},
                    VerdictWord::Faster},
        VerdictCase{"steady and five percent slower",
                    {200, 200, 200, 200},
                    {190, 190, 190, 190},
                    2,
                    0.95,
                    RatioInterval{0.95, 0.95},
                    VerdictWord::Slower},
        VerdictCase{"sure but inside the threshold",
                    {100, 100, 100},
                    {101, 101, 101},
                    2,
                    1.01,
                    RatioInterval{1.01, 1.01},
                    VerdictWord::Same},
        VerdictCase{"sure but inside a wider threshold",
                    {100, 100, 100},
                    {96, 96, 96},
                    5,
                    0.96,
                    RatioInterval{0.96, 0.96},
                    VerdictWord::Same},
        // Three runs a side: the whole ranges, the lowest candidate over the highest baseline.
        VerdictCase{"beyond the threshold but noise",
                    {90, 100, 110},
                    {93, 103, 113},
                    2,
                    1.03,
                    RatioInterval{93.0 / 110.0, 113.0 / 90.0},
                    VerdictWord::Same},
        VerdictCase{"even counts take the middle pair",
                    {100, 200},
                    {300, 300},
                    2,
                    2.0,
                    RatioInterval{1.5, 3.0},
                    VerdictWord::Faster},
        // Twelve runs a side leave out the smallest and the largest of each.
        VerdictCase{"outliers beyond the interval's order statistics", twelveWithOutliers(100),
                    twelveWithOutliers(110), 2, 1.1, RatioInterval{1.1, 1.1}, VerdictWord::Faster},
        VerdictCase{"one run each, beyond the threshold",
                    {100},
                    {97},
                    2,
                    0.97,
                    std::nullopt,
                    VerdictWord::Slower},
        VerdictCase{"one run each, inside the threshold",
                    {100},
                    {99},
                    2,
                    0.99,
                    std::nullopt,
                    VerdictWord::Same},
        VerdictCase{"one run against several",
                    {100},
                    {120, 121, 119},
                    2,
                    1.2,
                    std::nullopt,
                    VerdictWord::Faster},
        VerdictCase{"a baseline of zero has no ratio",
                    {0, 0, 0},
                    {100, 100, 100},
                    2,
                    std::nullopt,
                    std::nullopt,
                    VerdictWord::NoVerdict},
        VerdictCase{"a baseline interval reaching zero bounds nothing",
                    {0, 100, 100},
                    {100, 100, 100},
                    2,
                    1.0,
                    std::nullopt,
                    VerdictWord::Same}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// The gate: slower by more than the limit with 95 % confidence fails; a verdict it cannot be sure
// of either way (no interval, one below 95 %, one across the limit, no verdict) is never passed.
struct GateCase {
  const char* name;
  Verdict verdict;
  // Also in percent: 5 becomes 0.05, which the cases place at a ratio of 0.95.
  double limitPercent;
  GateFinding finding;
};

class SlowerGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(SlowerGate, FailsASureSlowdownAndPassesOnlyWhatItCouldJudge) {
  const GateCase& c = GetParam();
  EXPECT_EQ(gateFindingOf(c.verdict, c.limitPercent / 100.0), c.finding);
  EXPECT_EQ(isSurelySlowerBy(c.verdict, c.limitPercent / 100.0),
            c.finding == GateFinding::SurelySlower);
}

// The coverage at which an interval counts as sure. Cases with 0.87 fall short of it and stay
// unjudged whatever their bounds.
constexpr double kSure = 0.95;

// With a 5 % limit the line is a ratio of 0.95. An interval wholly below it, even 0.92 to 0.9499,
// is surely slower; one from 0.95 upward is not slower; one that touches 0.95 from below or
// crosses it is unjudged. A verdict with no interval, with coverage under 0.95 or with NoVerdict
// is unjudged, even when its bounds lie far beyond the line.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, SlowerGate,
    ::testing::Values(
        GateCase{"sure and beyond", {0.90, RatioInterval{0.88, 0.92, kSure}, VerdictWord::Slower},
                 5, GateFinding::SurelySlower},
        GateCase{"just beyond", {0.93, RatioInterval{0.92, 0.9499, kSure}, VerdictWord::Slower},
                 5, GateFinding::SurelySlower},
        GateCase{"sure but within", {0.97, RatioInterval{0.95, 0.99, kSure}, VerdictWord::Slower},
                 5, GateFinding::NotSlower},
        GateCase{"across the limit", {0.95, RatioInterval{0.93, 0.97, kSure}, VerdictWord::Slower},
                 5, GateFinding::Unjudged},
        GateCase{"high end at the limit",
                 {0.94, RatioInterval{0.92, 0.95, kSure}, VerdictWord::Slower},
                 5, GateFinding::Unjudged},
        GateCase{"beyond but below 95 %",
                 {0.80, RatioInterval{0.78, 0.82, 0.87}, VerdictWord::Slower}, 5,
                 GateFinding::Unjudged},
        GateCase{"within but below 95 %",
                 {1.00, RatioInterval{0.99, 1.01, 0.87}, VerdictWord::Same}, 5,
                 GateFinding::Unjudged},
        GateCase{"an interval but no verdict",
                 {0.60, RatioInterval{0.58, 0.62, kSure}, VerdictWord::NoVerdict}, 5,
                 GateFinding::Unjudged},
        GateCase{"one run beyond", {0.50, std::nullopt, VerdictWord::Slower}, 5,
                 GateFinding::Unjudged},
        GateCase{"faster", {1.20, RatioInterval{1.1, 1.3, kSure}, VerdictWord::Faster}, 5,
                 GateFinding::NotSlower},
        GateCase{"no ratio", {std::nullopt, std::nullopt, VerdictWord::NoVerdict}, 5,
                 GateFinding::Unjudged}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

}  // namespace
}  // namespace keldoran
