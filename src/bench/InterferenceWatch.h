#pragma once

#include <optional>

#include "bench/TestResult.h"
#include "console/Console.h"

namespace keldoran {

// Below this many steps of the machine's counts over all the cores, their rounding (a step or two)
// would be more than a tenth of the span.
inline constexpr double kFewestCountSteps = 20.0;

// Shares of all the cores' time, each from 0 to 1.
struct InterferenceShares {
  double otherPrograms = 0.0;
  double steal = 0.0;

  bool operator==(const InterferenceShares&) const = default;
};

// What went to other programs and to the hypervisor between two readings `wallSeconds` apart;
// none when the readings cannot be compared, or the span is too short for the machine's counts.
std::optional<InterferenceShares> interferenceBetween(const ProcessorTimes& start,
                                                      const ProcessorTimes& end,
                                                      double wallSeconds);

// What other programs and the hypervisor took of the machine's processors while one run of a
// test repeated its timed work: read once before the first repetition and once after the last,
// never inside the timed work.
class InterferenceWatch {
 public:
  void start(Console& console);
  // Keeps the shares in `samples`; leaves them empty where the host does not say.
  void stop(Console& console, TestSamples& samples);

 private:
  std::optional<ProcessorTimes> startTimes_;
  double startSeconds_ = 0.0;
};

}  // namespace keldoran
