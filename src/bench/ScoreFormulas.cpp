/*
 * Turns clock readings into elapsed seconds, and elapsed seconds into scores; each score divides a
 * constant by the seconds and rounds down.
 */
#include "bench/ScoreFormulas.h"

#include <algorithm>
#include <cmath>

namespace keldoran {

float elapsedBetweenReadings(float startReading, float endReading) {
  double elapsed = static_cast<double>(endReading) - static_cast<double>(startReading);
  // Example: a start of 86,399.5 and an end of 0.5 give −86,399; adding a day gives 1 second.
  if (elapsed < 0) elapsed += kSecondsPerDay;
  return static_cast<float>(std::max(elapsed, kTickSeconds));
}

float elapsedForScore(const TestTiming& timing, ClockKind clock) {
  if (clock == ClockKind::Ticks) return timing.tickSeconds;
  const double seconds = timing.secondsOn(clock);
  if (seconds == 0.0) return static_cast<float>(kTickSeconds);
  return static_cast<float>(seconds);
}

float cpuScore(float elapsedSeconds) {
  // Example: 10 seconds gives 700, which times single-precision 1.2 floors to 840.
  const float quotient = static_cast<float>(7000.0 / static_cast<double>(elapsedSeconds));
  return static_cast<float>(std::floor(static_cast<double>(quotient) * static_cast<double>(1.2f)));
}

float videoScore(float elapsedSeconds) {
  // Example: 20 seconds gives 750; diskScore below turns 14 seconds into 500.
  return static_cast<float>(std::floor(15000.0 / static_cast<double>(elapsedSeconds)));
}

float diskScore(float elapsedSeconds) {
  return static_cast<float>(std::floor(7000.0 / static_cast<double>(elapsedSeconds)));
}

float overallScore(float cpu, float video, float disk) {
  const double sum =
      (static_cast<double>(video) + static_cast<double>(disk)) + static_cast<double>(cpu) * 1.5;
  // Example: cpu 840, video 750 and disk 500 sum to 2,510; divided by 2.7 that is about 929.6,
  // floored to 929.
  const float quotient = static_cast<float>(sum / static_cast<double>(2.7f));
  return std::floor(quotient);
}

}  // namespace keldoran
