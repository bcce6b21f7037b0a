#pragma once

namespace keldoran {

struct LocalDateTime {
  int year = 1995;
  int month = 1;
  int day = 1;
  double secondsSinceMidnight = 0.0;
};

// The host's wall clock, its monotonic clock, and sleeping.
class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual LocalDateTime now() = 0;
  virtual double monotonicSeconds() = 0;
  // The processor time this process and the children it waited for have used: to tell a shared
  // processor from a slow one, and the clock other programs barely move.
  virtual double processorSeconds() = 0;
  virtual void sleepSeconds(double seconds) = 0;
};

}  // namespace keldoran
