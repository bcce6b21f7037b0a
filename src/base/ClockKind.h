#pragma once

#include <string_view>

namespace keldoran {

// How the tests measure their elapsed time: the old tick; the host's monotonic clock; or the
// processor time the program and the processes it waited for spent, which other programs on a
// busy machine barely move.
enum class ClockKind { Ticks, Precise, Processor };

// The clocks that repeat a test's timed work until they have measured the minimum time.
constexpr bool repeatsWork(ClockKind clock) {
  return clock != ClockKind::Ticks;
}

// The clock's one name: in the setting, the summary, the report and compare's forms.
constexpr std::string_view nameOf(ClockKind clock) {
  switch (clock) {
    case ClockKind::Ticks:
      return "ticks";
    case ClockKind::Precise:
      return "precise";
    case ClockKind::Processor:
      return "processor";
  }
  return "ticks";
}

}  // namespace keldoran
