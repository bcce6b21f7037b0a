#include "bench/Stopwatch.h"

#include <algorithm>
#include <cmath>

#include "results/ScoreFormulas.h"

namespace keldoran {
namespace {

// The monotonic clock counts microseconds; no test takes less than one.
constexpr double kShortestPreciseSeconds = 1e-6;

}  // namespace

void Stopwatch::start(Console& console) {
  startReading_ = console.clockSeconds();
  preciseStartSeconds_ = console.preciseSeconds();
}

void Stopwatch::stop(Console& console) {
  preciseEndSeconds_ = console.preciseSeconds();
  endReading_ = console.clockSeconds();
}

TestTiming Stopwatch::timing() const {
  TestTiming timing;
  timing.ran = true;
  timing.tickSeconds = elapsedBetweenReadings(startReading_, endReading_);
  // Whole microseconds: finer digits of two clock readings are noise, not measurement.
  const double microseconds = std::round((preciseEndSeconds_ - preciseStartSeconds_) * 1e6);
  timing.preciseSeconds = std::max(microseconds / 1e6, kShortestPreciseSeconds);
  return timing;
}

float Stopwatch::elapsedForScore(ClockKind kind) const {
  const TestTiming measured = timing();
  if (kind == ClockKind::Precise) return static_cast<float>(measured.preciseSeconds);
  return measured.tickSeconds;
}

}  // namespace keldoran
