#pragma once

#include <array>
#include <cstdint>

#include "screen/Geometry.h"

namespace keldoran {

// A graphics cell's 8x16 pixels, eight to a line, one byte each in memory order.
using CellLines = std::array<std::uint64_t, kGlyphHeight>;

// How many pixels of each colour the upper and the lower half of a graphics cell hold, kept up to
// date as the cell changes: a line through a crowded cell then costs its own lines, not all 16.
struct CellColourCounts {
  static constexpr int kHalfPixels = kGlyphWidth * kGlyphHeight / 2;

  // Upper half, then lower half; colour index 0 to 15.
  std::array<std::array<std::uint8_t, 16>, 2> halves{};

  static CellColourCounts ofOneColour(std::uint8_t colour);
  static CellColourCounts of(const CellLines& lines);

  // The lines whose bits are set in `changedLines` went from `before` to `after`.
  void change(const CellLines& before, const CellLines& after, unsigned changedLines);

  bool operator==(const CellColourCounts&) const = default;
};

}  // namespace keldoran
