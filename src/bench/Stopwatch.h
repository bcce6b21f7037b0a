#pragma once

#include "bench/TestResult.h"
#include "console/Console.h"

namespace keldoran {

// Times one test on both clocks: the tick clock the old program read, and the host's monotonic one.
class Stopwatch {
 public:
  void start(Console& console);
  // Takes the end reading on every clock.
  void stop(Console& console);
  // Takes the end reading on the tick and precise clocks only, for a loop that stops at every
  // pass, where the latest reading counts; the processor clock is a system call, read once after
  // the loop by stopProcessorClock().
  void lap(Console& console);
  void stopProcessorClock(Console& console);

  TestTiming timing() const;

 private:
  float startReading_ = 0.0f;
  float endReading_ = 0.0f;
  double preciseStartSeconds_ = 0.0;
  double preciseEndSeconds_ = 0.0;
  double processorStartSeconds_ = 0.0;
  double processorEndSeconds_ = 0.0;
};

}  // namespace keldoran
