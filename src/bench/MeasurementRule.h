#pragma once

#include <string_view>

namespace keldoran {

// How the tests measure their elapsed time.
enum class ClockKind { Ticks, Precise };

// The clock's one name: in the setting, the summary and the report.
std::string_view nameOf(ClockKind clock);

// How often a test's timed work runs: once on the tick clock; on the precise clock again and
// again until the repetitions together have measured at least the minimum time.
struct MeasurementRule {
  ClockKind clock = ClockKind::Ticks;
  double minimumSeconds = 1.0;
};

}  // namespace keldoran
