#pragma once

#include "bench/TestResult.h"
#include "console/Console.h"

namespace keldoran {

// Times one test on both clocks: the tick clock the old program read, and the host's monotonic one.
class Stopwatch {
 public:
  void start(Console& console);
  // Takes the end reading; called again, the latest reading counts.
  void stop(Console& console);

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
