#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/terminal/PixelLayout.h"
#include "screen/Framebuffer.h"
#include "screen/Geometry.h"

namespace keldoran {

// The graphics screen shrunk for a terminal too small for 640x480, first across, then down. Where
// two source pixels become one, a pixel that is a run of one (a thin line) wins, so thin lines
// stay visible; else the one that stands out more from its 8x16 cell's paper (the colour the cell
// has most of), so letters keep their strokes over the small holes inside them.
class ShrunkPicture {
 public:
  explicit ShrunkPicture(PixelShrink shrink);

  int widthPixels() const { return kScreenWidth * shrink_.numerator / shrink_.denominator; }
  int heightPixels() const { return kScreenHeight * shrink_.numerator / shrink_.denominator; }

  // Follows `screen` where the source pixels `changed` may differ; returns the shrunk pixels
  // recomputed (which covers all that can differ).
  PixelRect follow(const Framebuffer& screen, const PixelRect& changed);
  // The shrunk picture at the top-left; the rest stays 0.
  const Framebuffer& pixels() const { return pixels_; }

 private:
  // One of the two source pixels that become one shrunk pixel.
  struct Candidate {
    std::uint8_t colour = 0;
    bool thin = false;  // a run of one pixel in the direction shrunk
    std::size_t cell = 0;
  };
  // Each 8x16 cell's pixels of each colour, and the colour it has most of.
  struct CellColours {
    std::array<std::uint8_t, 16> counts{};
    std::uint8_t paper = 0;
  };

  // The first source pixel a shrunk pixel covers, and the shrunk pixel a source pixel is in.
  int firstSourceOf(int shrunk) const { return shrunk * shrink_.denominator / shrink_.numerator; }
  int shrunkOf(int source) const {
    return ((source + 1) * shrink_.numerator + shrink_.denominator - 1) / shrink_.denominator - 1;
  }
  void countCell(const Framebuffer& screen, int left, int top);
  // The colour of one shrunk pixel along a line of `length` pixels, `colourAt` giving each.
  template <typename ColourAt, typename CellAt>
  std::uint8_t shrunkColour(int shrunk, int length, ColourAt colourAt, CellAt cellAt) const;
  bool outranks(const Candidate& one, const Candidate& other) const;

  PixelShrink shrink_;
  std::vector<CellColours> cells_ = std::vector<CellColours>(kScreenColumns * kGraphicsModeRows);
  Framebuffer narrowed_;  // shrunk across only: every source row, the shrunk columns
  Framebuffer pixels_;
};

}  // namespace keldoran
