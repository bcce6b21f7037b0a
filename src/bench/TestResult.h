#pragma once

#include "console/Console.h"

namespace keldoran {

// How long one test took, as the tick clock saw it and on the host's monotonic clock.
struct TestTiming {
  float tickSeconds = 0.0f;
  double preciseSeconds = 0.0;
  int repetitions = 1;  // of the whole timed work; the times are those of one repetition
};

enum class TestOutcome { Completed, Aborted, Failed };

// What one test hands back: its score and the time it was computed from.
struct TestResult {
  TestOutcome outcome = TestOutcome::Completed;
  float score = 0.0f;
  TestTiming timing;
};

}  // namespace keldoran
