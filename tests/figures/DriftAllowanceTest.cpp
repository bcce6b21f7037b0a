/*
 * Tests driftAllowanceWithinLevelsOf against driftAllowanceOf. On medians with a 12% step, the
 * within-levels version leaves out only the one pair of neighbours across the step, so its factor
 * drops below 1.06 while the plain factor exceeds 1.10. Where the level never moves, both agree,
 * and a single median yields no allowance.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SyntheticSeries.h"
#include "figures/DriftAllowance.h"

namespace keldoran {
namespace {

// Twenty-four sessions' medians wandering by about 1 %, the last ten after a 12 % slowdown.
std::vector<double> mediansWithAStep() {
  // Seed 4 fixes the wander; the step at 14 of 24 leaves the last ten medians slower.
  test::DeterministicDeviates deviates(4);
  test::SeriesShape shape{24, 0.01};
  shape.shiftFactor = 0.88;
  shape.shiftAt = 14;
  std::vector<double> medians;
  for (const SeriesRun& run : test::syntheticSeries(shape, deviates)) medians.push_back(run.score);
  return medians;
}

TEST(DriftWithinLevels, LeavesOutThePairAcrossAStepAndOnlyThat) {
  const std::vector<double> medians = mediansWithAStep();
  const auto across = driftAllowanceOf(medians);
  const auto within = driftAllowanceWithinLevelsOf(medians, ChangePointRules{0.02});
  ASSERT_TRUE(across);
  ASSERT_TRUE(within);
  EXPECT_GT(across->factor, 1.10);
  EXPECT_LT(within->factor, 1.06);
  // Pairs are neighbours: the 8 medians below give 7 pairs, so 24 give 23, and dropping the one
  // across the step leaves 22.
  EXPECT_EQ(within->pairs, across->pairs - 1);
}

TEST(DriftWithinLevels, IsTheWholeDriftWhereTheLevelNeverMoved) {
  const std::vector<double> medians{100, 101, 99.5, 100.5, 99, 100.2, 101.1, 99.8};
  EXPECT_EQ(driftAllowanceWithinLevelsOf(medians, {})->factor, driftAllowanceOf(medians)->factor);
  EXPECT_EQ(driftAllowanceWithinLevelsOf(medians, {})->pairs, 7);
  // One median has no neighbour, so there is no pair and the result is an empty optional.
  EXPECT_FALSE(driftAllowanceWithinLevelsOf(std::vector<double>{100}, {}));
}

}  // namespace
}  // namespace keldoran
