/*
 * Tests changePointsOf, which splits a series of run scores into segments divided by changes of
 * level, and RankedSums, which it includes. noisySeries builds repeatable series: a seeded
 * DeterministicDeviates gives noise of a chosen coefficient of variation, with an optional step by
 * shiftFactor starting at shiftAt. seriesOf builds exact series from listed scores instead.
 * expectSegmentsTile holds each result to one shape: segments cover every run in order, with one
 * boundary per change. The cases cover clean steps, steady series, briefly slowed runs, runs that
 * warned, the merge threshold, shifts too noisy to place exactly and very short series.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "CaseName.h"
#include "SyntheticSeries.h"
#include "figures/ChangePoints.h"
#include "figures/RankedSums.h"

namespace keldoran {
namespace {

using test::DeterministicDeviates;
using test::SeriesShape;
using test::syntheticSeries;

// The fixed seed gives each case the same noise every time. The defaults, factor 1.0 at run 0, are
// passed on as they stand; only the step tests give their own factor and starting run.
std::vector<SeriesRun> noisySeries(std::size_t runs, double cv, std::uint64_t seed,
                                   double shiftFactor = 1.0, std::size_t shiftAt = 0) {
  DeterministicDeviates deviates(seed);
  SeriesShape shape{runs, cv};
  shape.shiftFactor = shiftFactor;
  shape.shiftAt = shiftAt;
  return syntheticSeries(shape, deviates);
}

std::vector<SeriesRun> seriesOf(const std::vector<double>& scores) {
  std::vector<SeriesRun> runs;
  // Every run is marked as not warned, so no run is kept out of the fit.
  for (double score : scores) runs.push_back({score, false});
  return runs;
}

// The segments must tile the series in order, one more than the changes.
void expectSegmentsTile(const SeriesChanges& found, std::size_t runs) {
  // This is ASSERT rather than EXPECT because the loop below reads changes[index - 1], which would
  // index past the end if the counts disagreed.
  ASSERT_EQ(found.segments.size(), found.changes.size() + 1);
  EXPECT_EQ(found.segments.front().firstRun, 0u);
  EXPECT_EQ(found.segments.back().lastRun, runs - 1);
  // For 10 runs with one change at run 4, the segments are 0..3 and 4..9: segment 1 starts at 3 +
  // 1 and at the change's firstRunAfter.
  for (std::size_t index = 1; index < found.segments.size(); ++index) {
    EXPECT_EQ(found.segments[index].firstRun, found.segments[index - 1].lastRun + 1);
    EXPECT_EQ(found.segments[index].firstRun, found.changes[index - 1].firstRunAfter);
  }
}

// One step to find: the series length, its noise CV, the level factor after the step and the first
// run at the new level.
struct StepCase {
  const char* name;
  std::size_t runs;
  double cv;
  double factor;
  std::size_t shiftAt;
};

class ChangePointStep : public ::testing::TestWithParam<StepCase> {};

// The reported ratio must sit inside its own 95% interval, that interval must exclude 1.0, and the
// ratio must lie within 3 CVs of the true factor. For the first case (cv 0.01, factor 0.95), the
// ratio must fall in 0.92..0.98 and noiseFraction in 0.005..0.015.
TEST_P(ChangePointStep, IsFoundAtItsRunWithItsRatioInsideTheInterval) {
  const StepCase& step = GetParam();
  const std::vector<SeriesRun> runs = noisySeries(step.runs, step.cv, 7, step.factor, step.shiftAt);
  const SeriesChanges found = changePointsOf(runs);
  ASSERT_EQ(found.changes.size(), 1u);
  const ChangePoint& change = found.changes.front();
  EXPECT_EQ(change.firstRunAfter, step.shiftAt);
  // shiftAt - 1 cannot wrap, because every case starts its step at run 6 or later.
  EXPECT_EQ(change.lastRunBefore, step.shiftAt - 1);
  EXPECT_LE(change.earliestLastRunBefore, change.lastRunBefore);
  EXPECT_GE(change.latestFirstRunAfter, change.firstRunAfter);
  ASSERT_TRUE(change.interval95);
  EXPECT_LT(change.interval95->low, step.factor);
  EXPECT_GT(change.interval95->high, step.factor);
  EXPECT_TRUE(change.interval95->high < 1.0 || change.interval95->low > 1.0);
  EXPECT_NEAR(change.ratio, step.factor, 3 * step.cv);
  EXPECT_NEAR(found.noiseFraction, step.cv, step.cv / 2);
  expectSegmentsTile(found, runs.size());
}

INSTANTIATE_TEST_SUITE_P(
    Series, ChangePointStep,
    ::testing::Values(StepCase{"5 % slower in the middle of 50", 50, 0.01, 0.95, 25},
                      StepCase{"10 % faster near the start", 40, 0.01, 1.10, 6},
                      StepCase{"10 % slower in 1000 runs of CV 3 %", 1000, 0.03, 0.90, 700}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// In 60 steady runs, two neighbouring runs cut by 30–35% and a lone slow last run must not be read
// as a new level.
TEST(ChangePoints, FindNoneInASteadySeriesNorForSlowedRunsTwoAtATime) {
  std::vector<SeriesRun> runs = noisySeries(60, 0.01, 11);
  EXPECT_TRUE(changePointsOf(runs).changes.empty());
  // Two runs slowed by a third, side by side, and one more at the end: interference, not a level.
  runs[20].score *= 0.7;
  runs[21].score *= 0.65;
  runs[59].score *= 0.7;
  const SeriesChanges found = changePointsOf(runs);
  EXPECT_TRUE(found.changes.empty());
  expectSegmentsTile(found, runs.size());
}

// Runs 8–13 warned and are 40% slow, so they are left out of the fit. The first segment, runs
// 0–19, fits 20 − 6 = 14 runs. Runs 20 and 21 also warned, so the change is placed between 19 and
// 22 and those two runs sit on neither side of it.
TEST(ChangePoints, LeaveRunsThatWarnedOutOfTheFitButInTheSegments) {
  std::vector<SeriesRun> runs = noisySeries(40, 0.01, 5, 0.9, 20);
  // Slow runs that warned before the step, and at the step itself, move nothing.
  for (std::size_t index = 8; index < 14; ++index) runs[index] = {runs[index].score * 0.6, true};
  runs[20].warned = true;
  runs[21].warned = true;
  const SeriesChanges found = changePointsOf(runs);
  ASSERT_EQ(found.changes.size(), 1u);
  EXPECT_EQ(found.changes[0].lastRunBefore, 19u);
  EXPECT_EQ(found.changes[0].firstRunAfter, 22u);
  expectSegmentsTile(found, runs.size());
  EXPECT_EQ(found.segments[0].fittedRuns, 14u);

  // Only 8 of 40 runs warned, too few to fit the warned runs as well.
  EXPECT_FALSE(found.warnedRunsFitted);

  // Without the warning the same slow runs are a level of their own.
  for (std::size_t index = 8; index < 14; ++index) runs[index].warned = false;
  // Once cleared, the slow block's start and end add two changes to the step's one.
  EXPECT_EQ(changePointsOf(runs).changes.size(), 3u);
}

TEST(ChangePoints, FitEveryRunWhenMostWarned) {
  // A machine that is always shared: its warnings say nothing about one run more than another.
  std::vector<SeriesRun> runs = noisySeries(30, 0.01, 9, 0.8, 15);
  // 16 of 30 runs warned, a majority, so the warned runs are fitted after all and the step at 15
  // is still found.
  for (std::size_t index = 0; index < 16; ++index) runs[index].warned = true;
  const SeriesChanges found = changePointsOf(runs);
  EXPECT_TRUE(found.warnedRunsFitted);
  ASSERT_EQ(found.changes.size(), 1u);
  EXPECT_EQ(found.changes[0].firstRunAfter, 15u);
}

TEST(ChangePoints, MergeAShiftWithinTheThresholdIntoItsNeighbours) {
  // A 3% step in 0.5% noise. The first field of ChangePointRules is the threshold: at 0.02 the
  // step is kept, and at 0.05 it is merged away, leaving one segment that fits all 50 runs.
  const std::vector<SeriesRun> runs = noisySeries(50, 0.005, 3, 0.97, 25);
  EXPECT_EQ(changePointsOf(runs, {0.02}).changes.size(), 1u);
  const SeriesChanges merged = changePointsOf(runs, {0.05});
  EXPECT_TRUE(merged.changes.empty());
  ASSERT_EQ(merged.segments.size(), 1u);
  EXPECT_EQ(merged.segments[0].fittedRuns, 50u);
}

TEST(ChangePoints, GiveARangeWhenNoisyRunsCannotPlaceTheShift) {
  // A 4 % shift in 3 % noise: found, but the runs cannot say exactly where.
  const std::vector<SeriesRun> runs = noisySeries(60, 0.03, 21, 0.96, 30);
  const SeriesChanges found = changePointsOf(runs);
  ASSERT_EQ(found.changes.size(), 1u);
  const ChangePoint& change = found.changes.front();
  // Not sharp: the change is given as a range of runs that must still contain the true boundary
  // between 29 and 30.
  EXPECT_FALSE(change.isSharp());
  EXPECT_LE(change.earliestLastRunBefore, 29u);
  EXPECT_GE(change.latestFirstRunAfter, 30u);

  // With a 20% step in 1% noise, the same seed places the change exactly.
  const SeriesChanges sharp = changePointsOf(noisySeries(60, 0.01, 21, 0.80, 30));
  ASSERT_EQ(sharp.changes.size(), 1u);
  EXPECT_TRUE(sharp.changes[0].isSharp());
}

// firstRunAfter is checked only when at least one change is expected.
struct ShortCase {
  const char* name;
  std::vector<double> scores;
  std::size_t changes;
  std::size_t firstRunAfter;
};

class ChangePointsOfFewRuns : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ChangePointsOfFewRuns, FindWhatTheRunsCanShow) {
  const ShortCase& given = GetParam();
  const SeriesChanges found = changePointsOf(seriesOf(given.scores));
  ASSERT_EQ(found.changes.size(), given.changes);
  if (given.changes > 0) {
    EXPECT_EQ(found.changes[0].firstRunAfter, given.firstRunAfter);
  }
  // The empty case is skipped because expectSegmentsTile reads front() and computes runs - 1,
  // which would wrap for zero runs.
  if (!given.scores.empty()) expectSegmentsTile(found, given.scores.size());
}

// In the last case the zero score is left out of the fit, but the tiling check still requires all
// 7 runs to be covered by the segments.
INSTANTIATE_TEST_SUITE_P(
    Runs, ChangePointsOfFewRuns,
    ::testing::Values(
        ShortCase{"none", {}, 0, 0}, ShortCase{"one", {100}, 0, 0},
        ShortCase{"three, one slow", {100, 101, 90}, 0, 0},
        ShortCase{"four, the last two 10 % slower", {200100, 199800, 180200, 179900}, 1, 2},
        ShortCase{"all equal", {500, 500, 500, 500, 500, 500}, 0, 0},
        ShortCase{"equal, then equal and lower", {500, 500, 500, 500, 450, 450, 450}, 1, 4},
        ShortCase{"a zero score is left out", {500, 0, 501, 499, 450, 451, 449}, 1, 4}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// RankedSums is built over a sorted list of values that may repeat, and insert takes a rank in
// that list, not a value. After each insert, the order statistics and the inclusive sums between
// −1 and 3 are held against a brute-force count. After all five ranks (values 3, −1, 7, −1, 0),
// the range holds −1, −1, 0 and 3: count 4, sum 1, squares 11.
TEST(RankedSums, AgreeWithCountingEveryMember) {
  const std::vector<double> ascending{-2.0, -1.0, -1.0, 0.0, 0.5, 3.0, 3.0, 7.0};
  RankedSums held(ascending);
  std::vector<double> members;
  for (std::size_t rank : {5u, 1u, 7u, 2u, 3u}) {
    held.insert(rank);
    members.push_back(ascending[rank]);
    std::sort(members.begin(), members.end());
    ASSERT_EQ(held.size(), members.size());
    for (std::size_t order = 0; order < members.size(); ++order)
      EXPECT_EQ(held.orderStatistic(order), members[order]);
    RankedSums::Sums expected;
    for (double member : members) {
      if (member < -1.0 || member > 3.0) continue;
      expected.count += 1;
      expected.sum += member;
      expected.sumOfSquares += member * member;
    }
    const RankedSums::Sums within = held.sumsWithin(-1.0, 3.0);
    EXPECT_EQ(within.count, expected.count);
    EXPECT_DOUBLE_EQ(within.sum, expected.sum);
    EXPECT_DOUBLE_EQ(within.sumOfSquares, expected.sumOfSquares);
  }
  // clear empties the set, so no member is counted even in a range as wide as −10..10.
  held.clear();
  EXPECT_EQ(held.size(), 0u);
  EXPECT_EQ(held.sumsWithin(-10, 10).count, 0.0);
}

}  // namespace
}  // namespace keldoran
