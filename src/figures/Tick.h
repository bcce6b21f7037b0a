#pragma once

namespace keldoran {

// The old timer chip counts its input clock down from 65,536: one tick, about 18.2 a second, is
// the shortest time the old clock can see.
inline constexpr double kTimerInputHertz = 1193180.0;
inline constexpr double kTimerDivisor = 65536.0;
inline constexpr double kTicksPerSecond = kTimerInputHertz / kTimerDivisor;
inline constexpr double kTickSeconds = kTimerDivisor / kTimerInputHertz;

}  // namespace keldoran
