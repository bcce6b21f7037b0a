/*
 * Collects the repetitions of a test's timed work under one measurement rule. The caller loops on
 * wantsAnother and passes each repetition's times to add. add keeps the fastest repetition, the
 * running total on the rule's clock and the per-repetition samples, which result and samples then
 * report.
 */
#include "bench/RepeatedMeasurement.h"

#include "base/Verify.h"
#include "figures/ShortestDecimal.h"

namespace keldoran {
bool RepeatedMeasurement::wantsAnother() const {
  if (repetitions_ == 0) return true;
  // A clock for which repeatsWork is false gets exactly one repetition.
  if (!repeatsWork(rule_.clock)) return false;
  // Stops at the minimum total or the repetition cap, whichever comes first. Example: with a 2 s
  // minimum and 0.8 s repetitions, the totals 0.8, 1.6 and 2.4 give three repetitions.
  return totalSeconds_ < rule_.minimumSeconds && repetitions_ < kMaximumRepetitions;
}

void RepeatedMeasurement::add(const TestTiming& repetition) {
  verify(wantsAnother(), "a repetition the rule did not ask for");
  const double seconds = repetition.secondsOn(rule_.clock);
  // The strict comparison keeps the earlier repetition on a tie; the first repetition always
  // becomes the fastest.
  if (repetitions_ == 0 || seconds < fastest_.secondsOn(rule_.clock)) fastest_ = repetition;
  ++repetitions_;
  totalSeconds_ += seconds;
  // Tick times pass through shortestDecimalOf; the other clocks' seconds are stored as measured.
  samples_.repetitionSeconds.push_back(rule_.clock == ClockKind::Ticks
                                           ? shortestDecimalOf(repetition.tickSeconds)
                                           : seconds);
  samples_.repetitionWallSeconds.push_back(repetition.preciseSeconds);
  samples_.repetitionProcessorSeconds.push_back(repetition.processorSeconds);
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
  // The phases come from the fastest repetition, the same one whose times result() reports.
  samples.phaseSeconds = fastest_.phaseSeconds;
  return samples;
}

}  // namespace keldoran
