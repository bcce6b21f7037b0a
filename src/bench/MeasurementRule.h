#pragma once

#include <string_view>

namespace keldoran {

// How the tests measure their elapsed time: the old tick; the host's monotonic clock; or the
// processor time the program and the processes it waited for spent, which other programs on a
// busy machine barely move.
enum class ClockKind { Ticks, Precise, Processor };

// The clocks that repeat a test's timed work until they have measured the minimum time.
constexpr bool repeatsWork(ClockKind clock) { return clock != ClockKind::Ticks; }

// The clock's one name: in the setting, the summary and the report.
std::string_view nameOf(ClockKind clock);

// How often a test's timed work runs: once on the tick clock; on the other clocks again and
// again until the repetitions together have measured at least the minimum time on that clock. A
// run's rule is read from its settings, whose table alone holds the defaults; a rule given no
// values is the tick clock's, whose work runs once and has no minimum.
struct MeasurementRule {
  ClockKind clock = ClockKind::Ticks;
  double minimumSeconds = 0.0;  // the repeating clocks'
};

}  // namespace keldoran
