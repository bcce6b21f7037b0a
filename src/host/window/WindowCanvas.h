#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "screen/Geometry.h"
#include "screen/Screen.h"

namespace keldoran {

// The memory of a window surface: rows of pixels in the surface's own format.
struct SurfaceMemory {
  std::uint8_t* pixels = nullptr;
  int pitchBytes = 0;
  int bytesPerPixel = 4;
  int widthPixels = 0;
  int heightPixels = 0;
};

// Pixel values of the 16 palette colours in the surface's format.
using SurfaceColours = std::array<std::uint32_t, 16>;

// Draws screen content into surface memory, each screen pixel a square of scale x scale, two
// screen pixels at a time from a table of their scaled surface bytes built once.
class WindowCanvas {
 public:
  WindowCanvas(SurfaceMemory memory, int scale, const SurfaceColours& colours);

  // The part of the 640x480 screen that the surface can hold.
  PixelRect visible() const { return visible_; }

  // Copies graphics pixels; returns the screen rectangle drawn (clipped to what is visible).
  PixelRect drawPixels(const Framebuffer& pixels, const PixelRect& rect);

  // Copies the graphics pixels left..right of row y, which lie inside visible().
  void drawRow(const Framebuffer& pixels, int y, int left, int right);

  // Draws text-mode cells with the 8x16 font; returns the screen rectangle drawn.
  PixelRect drawCells(const Screen& screen, const CellRect& cells);

  // Fills a screen rectangle with one palette colour; returns the rectangle drawn.
  PixelRect fill(const PixelRect& rect, std::uint8_t colour);

 private:
  PixelRect clipped(const PixelRect& rect) const;
  void putSpan(int x, int y, const std::uint8_t* indices, int count);

  SurfaceMemory memory_;
  int scale_ = 1;
  PixelRect visible_;
  int pairBytes_ = 0;  // surface bytes of two screen pixels side by side, scaled
  // For each pair of palette indices (first << 4 | second), their pairBytes_ surface bytes.
  std::vector<std::uint8_t> pairSpans_;
};

}  // namespace keldoran
