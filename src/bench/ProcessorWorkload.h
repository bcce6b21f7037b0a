#pragma once

#include <cstdint>

namespace keldoran {

// The floating-point work of the processor test: the counter and five accumulators, each stored
// at its own precision after every step.
struct ProcessorWorkload {
  static constexpr float kCounterBound = 10000.0f;

  float counter = 0.0f;
  float acc1 = 0.0f;
  float acc2 = 0.0f;
  float acc3 = 0.0f;
  float acc4 = 0.0f;
  std::int32_t acc5 = 0;

  bool finished() const { return !(counter < kCounterBound); }

  void advanceCounter();
  // Mixes acc1 to acc4 with the pass's first random value.
  void mixAccumulators(float firstRandom);
  // Mixes acc5 with the pass's second random value.
  void mixInteger(float secondRandom);
};

}  // namespace keldoran
