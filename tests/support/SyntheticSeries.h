#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "figures/ChangePoints.h"

namespace keldoran::test {

// Uniform and normal deviates of our own, so a series is the same with every standard library
// (each library's normal distribution draws its own way).
class DeterministicDeviates {
 public:
  explicit DeterministicDeviates(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t mixed = (state_ += 0x9E3779B97F4A7C15ull);
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    return mixed ^ (mixed >> 31);
  }

  // Within (0, 1).
  double uniform() { return (static_cast<double>(next() >> 11) + 0.5) / 9007199254740992.0; }

  // Marsaglia's polar method: only a logarithm and a square root, both exact enough everywhere.
  double normal() {
    if (hasSpare_) {
      hasSpare_ = false;
      return spare_;
    }
    double x = 0.0, y = 0.0, square = 0.0;
    do {
      x = 2.0 * uniform() - 1.0;
      y = 2.0 * uniform() - 1.0;
      square = x * x + y * y;
    } while (square >= 1.0 || square == 0.0);
    const double factor = std::sqrt(-2.0 * std::log(square) / square);
    spare_ = y * factor;
    hasSpare_ = true;
    return x * factor;
  }

 private:
  std::uint64_t state_;
  double spare_ = 0.0;
  bool hasSpare_ = false;
};

// A series of scores with noise proportional to the level, a share of runs slowed the way other
// programs slow them (none of them warned), and the level shifted by a factor from one run on.
struct SeriesShape {
  std::size_t runs = 50;
  double noiseCv = 0.01;
  double slowedShare = 0.0;
  double slowedLeast = 0.03;
  double slowedMost = 0.30;
  double shiftFactor = 1.0;
  std::size_t shiftAt = 0;  // the first run at the new level; 0 for no shift
};

inline std::vector<SeriesRun> syntheticSeries(const SeriesShape& shape,
                                              DeterministicDeviates& deviates) {
  constexpr double kLevel = 200000.0;
  std::vector<SeriesRun> runs;
  for (std::size_t index = 0; index < shape.runs; ++index) {
    double score = kLevel * (1.0 + shape.noiseCv * deviates.normal());
    if (shape.shiftAt > 0 && index >= shape.shiftAt) score *= shape.shiftFactor;
    if (deviates.uniform() < shape.slowedShare)
      score *=
          1.0 - (shape.slowedLeast + (shape.slowedMost - shape.slowedLeast) * deviates.uniform());
    runs.push_back({score, false});
  }
  return runs;
}

}  // namespace keldoran::test
