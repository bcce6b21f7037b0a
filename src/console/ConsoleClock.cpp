#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "figures/Tick.h"

namespace keldoran {
namespace {

// Days since 1970-01-01 of a civil date, so that waits run on across midnight.
long long daysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The time of day of a tick, cut to hundredths.
long long hundredthsOfTick(long long tick) {
  return static_cast<long long>(std::floor(static_cast<double>(tick) / kTicksPerSecond * 100.0));
}

}  // namespace

long long Console::absoluteTick() {
  const LocalDateTime now = host_.clock.now();
  return daysFromCivil(now.year, now.month, now.day) * kTicksPerDay +
         tickOfDay(now.secondsSinceMidnight);
}

double Console::secondsUntilTick(long long tick) {
  const LocalDateTime now = host_.clock.now();
  const double ticksNow = static_cast<double>(daysFromCivil(now.year, now.month, now.day)) *
                              static_cast<double>(kTicksPerDay) +
                          now.secondsSinceMidnight * kTicksPerSecond;
  // A little past the tick's start, so that a wait which ends lands inside it whatever rounding.
  constexpr double kPastTheStartSeconds = 1e-4;
  return std::max(0.0, (static_cast<double>(tick) - ticksNow) / kTicksPerSecond) +
         kPastTheStartSeconds;
}

float Console::clockSeconds() {
  const LocalDateTime now = host_.clock.now();
  return static_cast<float>(hundredthsOfTick(tickOfDay(now.secondsSinceMidnight)) / 100.0);
}

std::string Console::dateText() {
  const LocalDateTime now = host_.clock.now();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

std::string Console::timeText() {
  const LocalDateTime now = host_.clock.now();
  const long long hundredths = hundredthsOfTick(tickOfDay(now.secondsSinceMidnight));
  const long long seconds = ((hundredths + 50) / 100) % 86400;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

double Console::preciseSeconds() {
  return host_.clock.monotonicSeconds();
}

double Console::processorSeconds() {
  return host_.clock.processorSeconds();
}

std::optional<ProcessorTimes> Console::machineProcessorTimes() {
  return host_.processors.read();
}

float Console::nextRandom() {
  randomState_ = (randomState_ * 16598013u + 12820163u) & 0xFFFFFFu;
  return static_cast<float>(randomState_) / 16777216.0f;
}

void Console::seedRandom(double value) {
  unsigned char bytes[8];
  std::memcpy(bytes, &value, sizeof bytes);  // little-endian host
  const std::uint32_t high = static_cast<std::uint32_t>(bytes[4] | (bytes[5] << 8));
  const std::uint32_t top = static_cast<std::uint32_t>(bytes[6] | (bytes[7] << 8));
  randomState_ = (randomState_ & 0xFFu) | ((high ^ top) << 8);
}

void Console::startTick(int periodSeconds, TickHandler handler) {
  tickHandler_ = std::move(handler);
  tickPeriodTicks_ = ticksOfWholeSeconds(periodSeconds);
  nextTickDue_ = absoluteTick() + tickPeriodTicks_;
  tickArmed_ = true;
}

void Console::tickOff() {
  tickArmed_ = false;
}

void Console::pollEvents() {
  if (!tickArmed_ || !tickHandler_) return;
  const long long now = absoluteTick();
  if (now < nextTickDue_) {
    // Polling again and again for a tick not yet due is an idle wait: sleep until it is due,
    // woken early by input, which is taken into the keyboard buffer.
    if (++idlePollsInARow_ >= 2) {
      showAllDrawn();
      collectKeys();
      if (host_.keys.waitForInput(secondsUntilTick(nextTickDue_)) == InputState::Closed) {
        host_.clock.sleepSeconds(secondsUntilTick(nextTickDue_));
      }
      collectKeys();
    }
    return;
  }
  idlePollsInARow_ = 0;
  while (nextTickDue_ <= now) nextTickDue_ += tickPeriodTicks_;  // ticks due together merge
  tickHandler_();
}

}  // namespace keldoran
