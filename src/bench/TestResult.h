#pragma once

#include <optional>
#include <vector>

#include "bench/MeasurementRule.h"
#include "console/Console.h"

namespace keldoran {

// How long one test took, as the tick clock saw it, on the host's monotonic clock and in processor
// time.
struct TestTiming {
  float tickSeconds = 0.0f;
  double preciseSeconds = 0.0;
  int repetitions = 1;  // of the whole timed work; the times are those of one repetition
  double processorSeconds = 0.0;     // the process's own and its waited-for children's time in it
  std::vector<double> phaseSeconds{};  // the video test's eight phases, on the monotonic clock

  // The time the given clock measured.
  double secondsOn(ClockKind clock) const {
    switch (clock) {
      case ClockKind::Ticks:
        return tickSeconds;
      case ClockKind::Precise:
        return preciseSeconds;
      case ClockKind::Processor:
        return processorSeconds;
    }
    return preciseSeconds;
  }
};

// Every timed repetition of one run of a test, as the score's uncertainty is judged from them.
struct TestSamples {
  std::vector<double> repetitionSeconds{};  // by the run's clock, in the order they ran
  double wallSeconds = 0.0;               // the repetitions' precise times, summed
  double processorSeconds = 0.0;          // the process's own time in them, summed
  std::vector<double> phaseSeconds{};     // the fastest repetition's phases, where a test has them
  // From the first repetition's start to the last one's end, as shares of all the machine's cores:
  // what other programs took, and what the hypervisor took; none where the host does not say.
  std::optional<double> otherProcessorShare{};
  std::optional<double> stealShare{};
  unsigned coreCount = 0;  // the cores the shares are of; 0 where the host does not say
  // Every repetition on both clocks, whichever the run scores by, so a comparison sees waiting
  // (the monotonic clock) and work (processor time) apart.
  std::vector<double> repetitionWallSeconds{};
  std::vector<double> repetitionProcessorSeconds{};

  bool operator==(const TestSamples&) const = default;
};

enum class TestOutcome { Completed, Aborted, Failed };

// What one test hands back: its score and the time it was computed from.
struct TestResult {
  TestOutcome outcome = TestOutcome::Completed;
  float score = 0.0f;
  TestTiming timing;
  TestSamples samples{};
};

}  // namespace keldoran
