#pragma once

#include <array>
#include <cstddef>

#include "screen/Geometry.h"

namespace keldoran {

// What changed on the screen since it was last shown, as one rectangle per band of 16 pixel
// rows: few enough to hand over in one call, tight enough that a diagonal line is not a whole
// screen.
class DamageBands {
 public:
  static constexpr int kBandHeight = kGlyphHeight;
  static constexpr std::size_t kBands = kScreenHeight / kBandHeight;

  void add(const PixelRect& rect);
  // One changed run of pixels on row y, left to right inclusive.
  void addRow(int y, int left, int right);
  bool empty() const { return count_ == 0; }
  void clear();

  // The changed rectangles top to bottom, bands of the same width that touch joined into one;
  // returns how many were written to `out`.
  std::size_t rectangles(std::array<PixelRect, kBands>& out) const;

 private:
  std::array<PixelRect, kBands> bands_{};
  std::size_t count_ = 0;  // bands that are not empty
};

}  // namespace keldoran
