/*
 * Gives each clock kind its lowercase name; a value outside the three kinds falls back to "ticks".
 */
#include "bench/MeasurementRule.h"

namespace keldoran {

std::string_view nameOf(ClockKind clock) {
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
