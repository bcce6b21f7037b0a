/*
 * Records start and end readings of three host clocks for one timed span and turns them into a
 * TestTiming. start must come first; the end readings come either from stop, or from laps followed
 * by stopProcessorClock.
 */
#include "bench/Stopwatch.h"

#include <cmath>

#include "bench/ScoreFormulas.h"

namespace keldoran {

void Stopwatch::start(Console& console) {
  startReading_ = console.clockSeconds();
  preciseStartSeconds_ = console.preciseSeconds();
  processorStartSeconds_ = console.processorSeconds();
}

void Stopwatch::stop(Console& console) {
  // stop reads the processor clock before the precise and tick clocks.
  stopProcessorClock(console);
  lap(console);
}

void Stopwatch::lap(Console& console) {
  // The precise clock is read before the tick clock, the same order start uses.
  preciseEndSeconds_ = console.preciseSeconds();
  endReading_ = console.clockSeconds();
}

void Stopwatch::stopProcessorClock(Console& console) {
  processorEndSeconds_ = console.processorSeconds();
}

TestTiming Stopwatch::timing() const {
  TestTiming timing;
  timing.tickSeconds = elapsedBetweenReadings(startReading_, endReading_);
  // Whole microseconds: finer digits of two clock readings are noise, not measurement.
  timing.preciseSeconds = std::round((preciseEndSeconds_ - preciseStartSeconds_) * 1e6) / 1e6;
  // Example: a span of 1.2345678 s is stored as 1.234568.
  timing.processorSeconds = std::round((processorEndSeconds_ - processorStartSeconds_) * 1e6) / 1e6;
  return timing;
}

}  // namespace keldoran
