#pragma once

#include "results/Scores.h"

namespace keldoran {

// One tick of the old timer: the shortest time the clock can see.
inline constexpr double kTickSeconds = 65536.0 / 1193180.0;
inline constexpr double kSecondsPerDay = 86400.0;

// Elapsed seconds between two clock readings: a run across midnight gets its day back, and a
// run inside one tick counts as one tick, so no score divides by zero.
float elapsedBetweenReadings(float startReading, float endReading);

float cpuScore(float elapsedSeconds);
float videoScore(float elapsedSeconds);
float diskScore(float elapsedSeconds);
float overallScore(const Scores& scores);

}  // namespace keldoran
