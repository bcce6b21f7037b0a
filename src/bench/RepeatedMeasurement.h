#pragma once

#include "bench/MeasurementRule.h"
#include "bench/TestResult.h"
#include "figures/RunLimits.h"

namespace keldoran {

class RepeatedMeasurement {
 public:
  static constexpr int kMaximumRepetitions = kMostRepetitions;

  explicit RepeatedMeasurement(MeasurementRule rule) : rule_(rule) {}

  // True until the rule is satisfied; always true before the first repetition.
  bool wantsAnother() const;
  void add(const TestTiming& repetition);

  // The fastest repetition's times, with the number of repetitions.
  TestTiming result() const;
  // Every repetition's time by the rule's clock, with the sums the processor's share is judged by.
  TestSamples samples() const;

 private:
  MeasurementRule rule_;
  int repetitions_ = 0;
  double totalSeconds_ = 0.0;  // on the rule's clock
  TestTiming fastest_;
  TestSamples samples_;
};

}  // namespace keldoran
