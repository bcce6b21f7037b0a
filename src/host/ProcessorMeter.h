#pragma once

#include <optional>

namespace keldoran {

// The machine's processor time since it started, and this program's part of it, at one moment.
struct ProcessorTimes {
  double busySeconds = 0.0;   // every core's time on any work, summed (steal apart)
  double stealSeconds = 0.0;  // every core's time the hypervisor gave to other machines, summed
  double ownSeconds = 0.0;    // this process's, and its children's once it has waited for them
  unsigned coreCount = 0;     // the cores the times are summed over
  double stepSeconds = 0.0;   // what the machine's counts move by; 0 where they are exact

  bool operator==(const ProcessorTimes&) const = default;
};

// Reads the machine's processor times, so that what other programs took in a span is known.
class ProcessorMeter {
 public:
  virtual ~ProcessorMeter() = default;
  // None where the host does not say.
  virtual std::optional<ProcessorTimes> read() = 0;
};

}  // namespace keldoran
