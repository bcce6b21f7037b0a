/*
 * Carries out the processor test's arithmetic, one pass per call sequence. The counter steps up by
 * a fixed amount. Four float accumulators are then mixed from trigonometric functions of the
 * counter and of one another, and an integer accumulator from the second random value.
 * Intermediates are computed in double and every stored result is narrowed to float or a 32-bit
 * integer, so each step sees the previous step's rounded value.
 */
#include "bench/ProcessorWorkload.h"

#include <cmath>
#include <limits>

namespace keldoran {
namespace {

constexpr double kCounterStep = 1.3707526411152022;
constexpr double kAngleFactor = 0.6165416816;
constexpr double kSmallDivisor = 16510.0;
constexpr double kAcc1Multiplier = 2.6168486498;
constexpr float kRandomScale = 9999.0f;
constexpr double kAcc3Factor = -0.74163541;
constexpr float kAcc4SineFactor = -1.9999f;

// The nearest 32-bit integer, halves to even; the accumulators are never shown, so a value
// outside the range saturates and NaN (a zero random value divides zero by zero) becomes 0.
std::int32_t nearestInt32(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  // Both bounds are exact in double, so comparing against them first keeps the cast below to
  // values an int32 can hold.
  if (value <= kLowest) return std::numeric_limits<std::int32_t>::min();
  if (value >= kHighest) return std::numeric_limits<std::int32_t>::max();
  // In the default rounding mode nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<std::int32_t>(std::nearbyint(value));
}

}  // namespace

void ProcessorWorkload::advanceCounter() {
  // Adding in double and storing as float makes the counter's growth follow single-precision
  // rounding; finished() reports true once the counter is no longer below 10,000.
  counter = static_cast<float>(static_cast<double>(counter) + kCounterStep);
}

void ProcessorWorkload::mixAccumulators(float firstRandom) {
  const double count = counter;
  const double a1 =
      std::cos(std::tan(std::sin(count * kAngleFactor) / kSmallDivisor) * kAcc1Multiplier);
  acc1 = static_cast<float>(a1);

  const double scaled = static_cast<double>(firstRandom) * static_cast<double>(kRandomScale);
  // acc2 is built from its own previous value divided by the scaled random value, so it carries
  // over from pass to pass.
  acc2 = static_cast<float>(static_cast<double>(acc2) / scaled *
                            std::cos(std::tan(std::sin(count * kAngleFactor))) *
                            static_cast<double>(acc1));

  // acc3 reads its own value from before this pass, while acc4 below reads the new acc3 together
  // with its own previous value.
  const double previousAcc3 = acc3;
  acc3 = static_cast<float>(static_cast<double>(acc1) /
                            (std::tan(static_cast<double>(acc1) / std::cos(previousAcc3)) *
                             std::cos(static_cast<double>(acc2))));

  const double newAcc3 = acc3;
  acc4 = static_cast<float>(
      (std::tan(static_cast<double>(acc1) / std::cos(newAcc3)) + static_cast<double>(acc1)) +
      newAcc3 * kAcc3Factor +
      std::sin((static_cast<double>(acc4) / std::cos(static_cast<double>(acc2))) *
               static_cast<double>(kAcc4SineFactor)));
}

void ProcessorWorkload::mixInteger(float secondRandom) {
  // Here the sine term is divided by kCounterStep, where mixAccumulators divides by kSmallDivisor.
  // The result goes through nearestInt32, which saturates out-of-range values and maps NaN to 0.
  const double scaled = static_cast<double>(secondRandom) * static_cast<double>(kRandomScale);
  acc5 = nearestInt32(
      (static_cast<double>(acc2) / scaled) *
      std::cos(std::tan(std::sin(static_cast<double>(counter) * kAngleFactor) / kCounterStep)));
}

}  // namespace keldoran
