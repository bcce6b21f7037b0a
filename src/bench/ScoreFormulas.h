#pragma once

#include "bench/MeasurementRule.h"
#include "bench/TestResult.h"
#include "figures/Tick.h"

namespace keldoran {

inline constexpr double kSecondsPerDay = 86400.0;

// Elapsed seconds between two clock readings: a run across midnight gets its day back, and a
// run inside one tick counts as one tick, so no score divides by zero.
float elapsedBetweenReadings(float startReading, float endReading);

// The seconds a score is computed from: the tick clock's, or the precise time as measured, with
// one tick only in place of a time of exactly zero.
float elapsedForScore(const TestTiming& timing, ClockKind clock);

float cpuScore(float elapsedSeconds);
float videoScore(float elapsedSeconds);
float diskScore(float elapsedSeconds);

// floor(((video + disk) + cpu × 1.5) ÷ 2.7), the quotient rounded to single precision first.
float overallScore(float cpu, float video, float disk);

}  // namespace keldoran
