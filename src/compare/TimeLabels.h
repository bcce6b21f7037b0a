#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keldoran {

// A label under a time axis: where its middle stands, and what it says.
struct TimeLabel {
  double x = 0.0;
  std::string text;

  bool operator==(const TimeLabel&) const = default;
};

// Where the labels stand: the edges they stay within, and their font's size.
struct TimeLabelRoom {
  double left = 0.0;
  double right = 0.0;
  double fontPixels = 12.0;
};

// How wide a label is drawn in a sans-serif font of `fontPixels`, at most.
double labelWidthPixels(std::string_view text, double fontPixels);

// The labels under runs at `utcSeconds` (oldest first; none for a run that named no instant), run
// `index` standing at `xs[index]`: a tick at the first run of each round span (a minute, an hour,
// a day, a month, a year, or a few of them), the finest spans whose labels all fit side by side,
// each said as finely as its span needs: times within a day, dates within a year, then months and
// years, the first label and each one where the day (or year) changes naming it too. No two labels
// are equal and none overlaps another.
std::vector<TimeLabel> timeLabelsOf(std::span<const std::optional<std::int64_t>> utcSeconds,
                                    std::span<const double> xs, const TimeLabelRoom& room);

}  // namespace keldoran
