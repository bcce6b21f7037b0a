#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/Geometry.h"
#include "console/graphics/Framebuffer.h"
#include "console/host/terminal/PixelLayout.h"

namespace keldoran {

// The graphics screen shrunk for a terminal too small for 640x480. Each shrunk pixel takes, of
// the colours of the source pixels it covers, the one rarest in its 8x16 cell: the cell's
// background gives way, so thin lines and small text stay visible.
class ShrunkPicture {
 public:
  explicit ShrunkPicture(PixelShrink shrink) : shrink_(shrink) {}

  int widthPixels() const { return kScreenWidth * shrink_.numerator / shrink_.denominator; }
  int heightPixels() const { return kScreenHeight * shrink_.numerator / shrink_.denominator; }

  // Follows `screen` where the source pixels `changed` may differ; returns the shrunk pixels
  // recomputed (which covers all that can differ).
  PixelRect follow(const Framebuffer& screen, const PixelRect& changed);
  // The shrunk picture at the top-left; the rest stays 0.
  const Framebuffer& pixels() const { return pixels_; }

 private:
  // The first source pixel a shrunk pixel covers, and the shrunk pixel a source pixel is in.
  int firstSourceOf(int shrunk) const { return shrunk * shrink_.denominator / shrink_.numerator; }
  int shrunkOf(int source) const {
    return ((source + 1) * shrink_.numerator + shrink_.denominator - 1) / shrink_.denominator - 1;
  }

  PixelShrink shrink_;
  // Each 8x16 cell's pixels of each colour.
  std::vector<std::array<std::uint8_t, 16>> cellCounts_ =
      std::vector<std::array<std::uint8_t, 16>>(kScreenColumns * kGraphicsModeRows);
  Framebuffer pixels_;
};

}  // namespace keldoran
