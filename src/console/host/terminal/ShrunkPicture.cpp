/*
 * Keeps a shrunk copy of the graphics screen up to date, recomputing only the parts that changed.
 * follow first recounts the colour histogram of each affected glyph-sized cell into cellCounts_.
 * It then recomputes every shrunk pixel those cells reach, choosing, among the colours beneath it,
 * the one rarest in its own source cell.
 */
#include "console/host/terminal/ShrunkPicture.h"

#include <algorithm>

namespace keldoran {
namespace {

std::size_t cellIndexOf(int x, int y) {
  return static_cast<std::size_t>(y / kGlyphHeight) * kScreenColumns +
         static_cast<std::size_t>(x / kGlyphWidth);
}

}  // namespace

PixelRect ShrunkPicture::follow(const Framebuffer& screen, const PixelRect& changed) {
  if (changed.empty()) return {};
  // A changed pixel can change which colour is rarest anywhere in its cell.
  const PixelRect cells{
      std::max(changed.left, 0) / kGlyphWidth * kGlyphWidth,
      std::max(changed.top, 0) / kGlyphHeight * kGlyphHeight,
      std::min(changed.right / kGlyphWidth * kGlyphWidth + kGlyphWidth, kScreenWidth) - 1,
      std::min(changed.bottom / kGlyphHeight * kGlyphHeight + kGlyphHeight, kScreenHeight) - 1};
  // The changed rectangle is widened to whole cells and clipped to the screen; with 8-pixel-wide
  // cells, x 10..12 becomes 8..15.
  if (cells.empty()) return {};
  for (int top = cells.top; top <= cells.bottom; top += kGlyphHeight) {
    for (int left = cells.left; left <= cells.right; left += kGlyphWidth) {
      auto& counts = cellCounts_[cellIndexOf(left, top)];
      // Counts restart from 0 so the histogram reflects only the current pixels.
      counts.fill(0);
      for (int y = top; y < top + kGlyphHeight; ++y) {
        const std::uint8_t* row = screen.row(y);
        for (int x = left; x < left + kGlyphWidth; ++x) ++counts[row[x] & 0x0Fu];
      }
    }
  }
  // shrunkOf maps each edge to the shrunk pixel holding it, so the result covers every shrunk
  // pixel whose source block touches these cells. With a 1/2 shrink, source 8..15 gives 4..7.
  const PixelRect shrunk{shrunkOf(cells.left), shrunkOf(cells.top), shrunkOf(cells.right),
                         shrunkOf(cells.bottom)};
  for (int y = shrunk.top; y <= shrunk.bottom; ++y) {
    const int sourceTop = firstSourceOf(y);
    const int sourceBottom = firstSourceOf(y + 1) - 1;
    std::uint8_t* out = pixels_.row(y);
    for (int x = shrunk.left; x <= shrunk.right; ++x) {
      const int sourceLeft = firstSourceOf(x);
      const int sourceRight = firstSourceOf(x + 1) - 1;
      std::uint8_t chosen = 0;
      // The count starts above any possible count, so the first source pixel is always taken. Ties
      // go to the higher colour index.
      int chosenCount = kGlyphWidth * kGlyphHeight + 1;
      for (int sy = sourceTop; sy <= sourceBottom; ++sy) {
        const std::uint8_t* row = screen.row(sy);
        for (int sx = sourceLeft; sx <= sourceRight; ++sx) {
          const auto colour = static_cast<std::uint8_t>(row[sx] & 0x0Fu);
          // A source block may straddle cells, so each pixel's colour is weighed by its own cell's
          // count.
          const int count = cellCounts_[cellIndexOf(sx, sy)][colour];
          if (count < chosenCount || (count == chosenCount && colour > chosen)) {
            chosen = colour;
            chosenCount = count;
          }
        }
      }
      out[x] = chosen;
    }
  }
  return shrunk;
}

}  // namespace keldoran
