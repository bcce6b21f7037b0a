#pragma once

#include <algorithm>
#include <cmath>

namespace keldoran {

// The old timer chip counts its input clock down from 65,536: one tick, about 18.2 a second, is
// the shortest time the old clock can see.
inline constexpr double kTimerInputHertz = 1193180.0;
inline constexpr double kTimerDivisor = 65536.0;
inline constexpr double kTicksPerSecond = kTimerInputHertz / kTimerDivisor;
inline constexpr double kTickSeconds = kTimerDivisor / kTimerInputHertz;

// The clock counts this many ticks from midnight to midnight.
inline constexpr long long kTicksPerDay = 1573040;

// The tick of the day a time since midnight falls in; the last one holds to midnight.
inline long long tickOfDay(double secondsSinceMidnight) {
  return std::min(kTicksPerDay - 1,
                  static_cast<long long>(std::floor(secondsSinceMidnight * kTicksPerSecond)));
}

// The ticks a wait of whole seconds lasts, as the old programs counted it: 18 a second and one
// more every fifth second.
constexpr long long ticksOfWholeSeconds(long long seconds) {
  return 18LL * seconds + seconds / 5;
}

}  // namespace keldoran
