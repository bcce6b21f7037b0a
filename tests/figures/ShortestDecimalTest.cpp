/*
 * Checks that shortestDecimalOf widens a float to the double of its short decimal spelling rather
 * than its exact binary value. Each result is compared exactly with the expected double, then cast
 * back to float, which must give the original value, so no digit that tells floats apart may be
 * dropped.
 */
#include <gtest/gtest.h>

#include "figures/ShortestDecimal.h"

namespace keldoran {
namespace {

struct DecimalCase {
  float value;
  double decimal;
};

class ShortestDecimal : public ::testing::TestWithParam<DecimalCase> {};

// A report says 0.054925494 for a tick, not the float's binary tail 0.05492549389600754.
TEST_P(ShortestDecimal, ReadsBackAsTheFloatWithoutItsBinaryTail) {
  const DecimalCase& c = GetParam();
  EXPECT_EQ(shortestDecimalOf(c.value), c.decimal);
  EXPECT_EQ(static_cast<float>(shortestDecimalOf(c.value)), c.value);
}

INSTANTIATE_TEST_SUITE_P(Times, ShortestDecimal,
                         ::testing::Values(DecimalCase{0.1f, 0.1},
                                           DecimalCase{0.054925494f, 0.054925494},
                                           DecimalCase{1.5f, 1.5}, DecimalCase{0.0f, 0.0},
                                           DecimalCase{86399.99f, 86399.99}));

}  // namespace
}  // namespace keldoran
