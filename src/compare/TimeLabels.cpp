#include "compare/TimeLabels.h"

#include <algorithm>

#include "report/UtcInstant.h"

namespace keldoran {
namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Wider than any digit, letter or colon of a sans-serif font, as a fraction of its size.
constexpr double kWidestCharacterEms = 0.7;
// The least blank between two labels, in ems.
constexpr double kGapEms = 1.0;

// How finely a label says its instant.
enum class Precision { Second, Minute, Day, Month, Year };

// A round span of time: `length` seconds, or `months` calendar months.
struct TickSpan {
  std::int64_t length = 0;
  int months = 0;
  Precision precision = Precision::Minute;
};

constexpr TickSpan kSpans[] = {
    {1, 0, Precision::Second},
    {2, 0, Precision::Second},
    {5, 0, Precision::Second},
    {10, 0, Precision::Second},
    {15, 0, Precision::Second},
    {30, 0, Precision::Second},
    {kMinute, 0, Precision::Minute},
    {2 * kMinute, 0, Precision::Minute},
    {5 * kMinute, 0, Precision::Minute},
    {10 * kMinute, 0, Precision::Minute},
    {15 * kMinute, 0, Precision::Minute},
    {30 * kMinute, 0, Precision::Minute},
    {kHour, 0, Precision::Minute},
    {2 * kHour, 0, Precision::Minute},
    {3 * kHour, 0, Precision::Minute},
    {6 * kHour, 0, Precision::Minute},
    {12 * kHour, 0, Precision::Minute},
    {kDay, 0, Precision::Day},
    {2 * kDay, 0, Precision::Day},
    {7 * kDay, 0, Precision::Day},
    {14 * kDay, 0, Precision::Day},
    {0, 1, Precision::Month},
    {0, 2, Precision::Month},
    {0, 3, Precision::Month},
    {0, 6, Precision::Month},
    {0, 12, Precision::Year},
    {0, 24, Precision::Year},
    {0, 60, Precision::Year},
    {0, 120, Precision::Year},
    {0, 240, Precision::Year},
    {0, 600, Precision::Year},
    {0, 1200, Precision::Year},
};

// An instant's calendar fields in UTC, read from its ISO text "2026-12-14T02:02:13+0000".
struct CalendarTime {
  std::string text;

  int year() const { return std::stoi(text.substr(0, 4)); }
  int month() const { return std::stoi(text.substr(5, 2)); }
  std::string day() const { return std::to_string(std::stoi(text.substr(8, 2))); }
  std::string date() const { return text.substr(0, 10); }
};

CalendarTime calendarOf(std::int64_t utcSeconds) {
  return {dateTimeTextOf(utcSeconds, 0)};
}

// Which span of `span`'s length an instant falls in, counted from 1970 (UTC midnights and months).
std::int64_t spanNumberOf(std::int64_t utcSeconds, const TickSpan& span) {
  if (span.length > 0) {
    const std::int64_t number = utcSeconds / span.length;
    return utcSeconds < 0 && utcSeconds % span.length != 0 ? number - 1 : number;
  }
  const CalendarTime time = calendarOf(utcSeconds);
  return (static_cast<std::int64_t>(time.year()) * 12 + time.month() - 1) / span.months;
}

// An instant said to `precision`, with the day (or the year) it falls in when `withContext`.
std::string labelText(const CalendarTime& time, Precision precision, bool withContext) {
  const std::string month = kMonthNames[time.month() - 1];
  const std::string year = std::to_string(time.year());
  switch (precision) {
    case Precision::Second:
    case Precision::Minute: {
      const std::string clock = time.text.substr(11, precision == Precision::Second ? 8 : 5);
      return withContext ? month + " " + time.day() + " " + clock : clock;
    }
    case Precision::Day:
      return month + " " + time.day() + (withContext ? " " + year : "");
    case Precision::Month:
      return withContext ? month + " " + year : month;
    case Precision::Year:
      return year;
  }
  return year;
}

// Whether a label needs the day or year around it: the first, and where that changes.
bool contextChanged(const CalendarTime& time, const CalendarTime* before, Precision precision) {
  if (before == nullptr) return true;
  if (precision == Precision::Second || precision == Precision::Minute)
    return time.date() != before->date();
  return time.year() != before->year();
}

// The runs that start a span: the first run, then each run in a later span than the run before.
std::vector<std::size_t> ticksOf(std::span<const std::optional<std::int64_t>> utcSeconds,
                                 const TickSpan& span) {
  std::vector<std::size_t> ticks;
  std::optional<std::int64_t> lastSpan;
  for (std::size_t run = 0; run < utcSeconds.size(); ++run) {
    if (!utcSeconds[run]) continue;
    const std::int64_t number = spanNumberOf(*utcSeconds[run], span);
    if (lastSpan && *lastSpan == number) continue;
    lastSpan = number;
    ticks.push_back(run);
  }
  return ticks;
}

// The labels of these ticks kept inside the room; none when two would overlap or say the same (a
// time of day on two days).
std::optional<std::vector<TimeLabel>> labelsFitting(
    std::span<const std::optional<std::int64_t>> utcSeconds, std::span<const double> xs,
    const TimeLabelRoom& room, Precision precision, std::span<const std::size_t> ticks) {
  std::vector<TimeLabel> labels;
  std::optional<CalendarTime> lastTick;
  double rightOfLast = room.left - kGapEms * room.fontPixels;
  for (const std::size_t run : ticks) {
    const CalendarTime time = calendarOf(*utcSeconds[run]);
    const std::string text = labelText(
        time, precision, contextChanged(time, lastTick ? &*lastTick : nullptr, precision));
    lastTick = time;
    const double width = labelWidthPixels(text, room.fontPixels);
    if (width > room.right - room.left) return std::nullopt;
    if (std::any_of(labels.begin(), labels.end(),
                    [&](const TimeLabel& label) { return label.text == text; }))
      return std::nullopt;
    const double x = std::clamp(xs[run], room.left + width / 2, room.right - width / 2);
    if (x - width / 2 < rightOfLast + kGapEms * room.fontPixels) return std::nullopt;
    rightOfLast = x + width / 2;
    labels.push_back({x, text});
  }
  return labels;
}

}  // namespace

double labelWidthPixels(std::string_view text, double fontPixels) {
  return static_cast<double>(text.size()) * kWidestCharacterEms * fontPixels;
}

std::vector<TimeLabel> timeLabelsOf(std::span<const std::optional<std::int64_t>> utcSeconds,
                                    std::span<const double> xs, const TimeLabelRoom& room) {
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> last;
  for (const std::optional<std::int64_t>& instant : utcSeconds) {
    if (!instant) continue;
    first = first.value_or(*instant);
    last = *instant;
  }
  if (!first) return {};
  // Seconds only where the runs lie minutes apart: one run, or runs an hour apart, say minutes.
  const bool secondsSaySomething = *last - *first > 0 && *last - *first < 10 * kMinute;
  for (const TickSpan& span : kSpans) {
    if (span.precision == Precision::Second && !secondsSaySomething) continue;
    const std::vector<std::size_t> ticks = ticksOf(utcSeconds, span);
    if (auto labels = labelsFitting(utcSeconds, xs, room, span.precision, ticks)) return *labels;
    // The first run starts a span part-way through: its label may give way to the next one's.
    if (ticks.size() < 2) continue;
    const auto fromSecond = std::span(ticks).subspan(1);
    if (auto labels = labelsFitting(utcSeconds, xs, room, span.precision, fromSecond))
      return *labels;
  }
  return {};
}

}  // namespace keldoran
