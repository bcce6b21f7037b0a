#include "bench/RepeatedMeasurement.h"

#include "base/Verify.h"
#include "figures/ShortestDecimal.h"

namespace keldoran {
bool RepeatedMeasurement::wantsAnother() const {
  if (repetitions_ == 0) return true;
  if (rule_.clock == ClockKind::Ticks) return false;
  return totalPreciseSeconds_ < rule_.minimumSeconds && repetitions_ < kMaximumRepetitions;
}

void RepeatedMeasurement::add(const TestTiming& repetition) {
  verify(wantsAnother(), "a repetition the rule did not ask for");
  if (repetitions_ == 0 || repetition.preciseSeconds < fastest_.preciseSeconds)
    fastest_ = repetition;
  ++repetitions_;
  totalPreciseSeconds_ += repetition.preciseSeconds;
  samples_.repetitionSeconds.push_back(rule_.clock == ClockKind::Precise
                                           ? repetition.preciseSeconds
                                           : shortestDecimalOf(repetition.tickSeconds));
  samples_.wallSeconds += repetition.preciseSeconds;
  samples_.processorSeconds += repetition.processorSeconds;
}

TestTiming RepeatedMeasurement::result() const {
  verify(repetitions_ > 0, "a measurement without a repetition");
  TestTiming timing = fastest_;
  timing.repetitions = repetitions_;
  return timing;
}

TestSamples RepeatedMeasurement::samples() const {
  TestSamples samples = samples_;
  samples.phaseSeconds = fastest_.phaseSeconds;
  return samples;
}

}  // namespace keldoran
