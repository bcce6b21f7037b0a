#pragma once

#include "base/ClockKind.h"

namespace keldoran {

// How often a test's timed work runs: once on the tick clock; on the other clocks again and
// again until the repetitions together have measured at least the minimum time on that clock. A
// run's rule is read from its settings, whose table alone holds the defaults; a rule given no
// values is the tick clock's, whose work runs once and has no minimum.
struct MeasurementRule {
  ClockKind clock = ClockKind::Ticks;
  double minimumSeconds = 0.0;  // the repeating clocks'
};

}  // namespace keldoran
