/*
 * Converts between ISO 8601 date-time text and whole seconds since the Unix epoch. utcSecondsOf
 * scans the text position by position with two helpers that advance a shared index and fail on
 * anything unexpected. It checks the calendar date with std::chrono, adds the time of day, then
 * subtracts any offset. dateTimeTextOf goes the other way: it shifts the instant by the offset,
 * splits it into day and second of day, and prints the offset without a colon, a form utcSecondsOf
 * accepts.
 */
#include "report/UtcInstant.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace keldoran {
namespace {

// Reads exactly `width` digits at `position`, moving past them.
std::optional<int> digitsAt(std::string_view text, std::size_t& position, std::size_t width) {
  // On failure the position may already have moved; every caller then returns nullopt, so the
  // partial move does no harm.
  if (position + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t end = position + width; position < end; ++position) {
    const char c = text[position];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool skip(std::string_view text, std::size_t& position, char expected) {
  if (position >= text.size() || text[position] != expected) return false;
  ++position;
  return true;
}

}  // namespace

std::optional<std::int64_t> utcSecondsOf(std::string_view text) {
  using namespace std::chrono;
  std::size_t at = 0;
  const auto yearNumber = digitsAt(text, at, 4);
  if (!yearNumber || !skip(text, at, '-')) return std::nullopt;
  const auto monthNumber = digitsAt(text, at, 2);
  if (!monthNumber || !skip(text, at, '-')) return std::nullopt;
  const auto dayNumber = digitsAt(text, at, 2);
  if (!dayNumber) return std::nullopt;
  const year_month_day date{year{*yearNumber}, month{static_cast<unsigned>(*monthNumber)},
                            day{static_cast<unsigned>(*dayNumber)}};
  // ok() rejects dates such as 2023-02-30 or month 13, which the digit checks alone would let
  // through.
  if (!date.ok()) return std::nullopt;
  // sys_days counts days since 1970-01-01, so 1970-01-02 gives 1 × 86400 = 86400.
  const std::int64_t midnight = sys_days{date}.time_since_epoch().count() * std::int64_t{86400};
  if (at == text.size()) return midnight;

  if (!skip(text, at, 'T')) return std::nullopt;
  const auto hours = digitsAt(text, at, 2);
  if (!hours || *hours > 23 || !skip(text, at, ':')) return std::nullopt;
  const auto minutes = digitsAt(text, at, 2);
  if (!minutes || *minutes > 59) return std::nullopt;
  int seconds = 0;
  if (skip(text, at, ':')) {
    const auto given = digitsAt(text, at, 2);
    // A leap second is added as 60, so 23:59:60 gives the same count as the next day's 00:00:00.
    if (!given || *given > 60) return std::nullopt;  // 60: a leap second
    seconds = *given;
  }
  const std::int64_t local = midnight + *hours * 3600 + *minutes * 60 + seconds;
  // A Z must end the text; anything after it is refused.
  if (skip(text, at, 'Z')) return at == text.size() ? std::optional(local) : std::nullopt;
  if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
  const int sign = text[at++] == '+' ? 1 : -1;
  const auto offsetHours = digitsAt(text, at, 2);
  // The colon is optional, so both +01:00 and +0100 are read.
  skip(text, at, ':');
  const auto offsetMinutes = digitsAt(text, at, 2);
  if (!offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59 ||
      at != text.size())
    return std::nullopt;
  // A local time east of UTC is ahead of it: 05:25 at +01:00 gives 04:25 UTC.
  return local - sign * (*offsetHours * 3600 + *offsetMinutes * 60);
}

std::string dateTimeTextOf(std::int64_t utcSeconds, int offsetSeconds) {
  using namespace std::chrono;
  const std::int64_t local = utcSeconds + offsetSeconds;
  // Rounds toward minus infinity so the second of the day is never negative: local = -1 gives day
  // -1 and second 86399, that is 1969-12-31T23:59:59.
  const std::int64_t dayNumber = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  const std::int64_t secondOfDay = local - dayNumber * 86400;
  const year_month_day date{sys_days{days{dayNumber}}};
  // Seconds within the offset are dropped: -5400 prints as -0130.
  const int offsetMinutes = std::abs(offsetSeconds) / 60;
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d%c%02d%02d",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(secondOfDay / 3600),
                static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60),
                offsetSeconds < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
  return text;
}

}  // namespace keldoran
