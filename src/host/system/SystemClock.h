#pragma once

#include "host/HostClock.h"

namespace keldoran {

// The machine's local time of day, its monotonic clock and its sleep.
class SystemClock : public HostClock {
 public:
  LocalDateTime now() override;
  double monotonicSeconds() override;
  double processorSeconds() override;
  void sleepSeconds(double seconds) override;
};

}  // namespace keldoran
