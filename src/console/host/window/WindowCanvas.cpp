/*
 * Paints the emulated screen into a window surface's memory, turning each screen pixel into a
 * scale-by-scale block in the surface's 2, 3 or 4 byte pixel format. Every drawing call first
 * clips its inclusive rectangle to visible_, the part of the screen the surface can hold, and
 * returns the clipped area so the caller knows what changed. Rows of palette indices come from a
 * framebuffer, from text cells rendered through the font, or from a single colour. All of them go
 * through putSpan, which writes one surface row with writeRow and copies it down for the remaining
 * scale rows.
 */
#include "console/host/window/WindowCanvas.h"

#include <algorithm>
#include <cstring>

#include "base/Verify.h"
#include "console/graphics/Font.h"

namespace keldoran {

namespace {

// Writes `count` pixel values of `bytesPerPixel` bytes, each repeated `scale` times.
void writeRow(std::uint8_t* out, const std::uint8_t* indices, int count, int scale,
              int bytesPerPixel, const SurfaceColours& colours) {
  // memcpy stores the value without needing the surface to be aligned; two-byte surfaces take its
  // low 16 bits, and three-byte ones its low three bytes, lowest first.
  switch (bytesPerPixel) {
    case 4:
      for (int i = 0; i < count; ++i) {
        const std::uint32_t value = colours[indices[i] & 0x0F];
        for (int s = 0; s < scale; ++s, out += 4) std::memcpy(out, &value, 4);
      }
      break;
    case 2:
      for (int i = 0; i < count; ++i) {
        const auto value = static_cast<std::uint16_t>(colours[indices[i] & 0x0F]);
        for (int s = 0; s < scale; ++s, out += 2) std::memcpy(out, &value, 2);
      }
      break;
    case 3:
      for (int i = 0; i < count; ++i) {
        const std::uint32_t value = colours[indices[i] & 0x0F];
        for (int s = 0; s < scale; ++s, out += 3) {
          out[0] = static_cast<std::uint8_t>(value);
          out[1] = static_cast<std::uint8_t>(value >> 8);
          out[2] = static_cast<std::uint8_t>(value >> 16);
        }
      }
      break;
    default:
      verifyNotReached("surface pixels are 2, 3 or 4 bytes");
  }
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

}  // namespace

WindowCanvas::WindowCanvas(SurfaceMemory memory, int scale, const SurfaceColours& colours)
    : memory_(memory), scale_(scale), colours_(colours) {
  verify(scale_ >= 1 && memory_.bytesPerPixel >= 2 && memory_.bytesPerPixel <= 4,
         "a whole scale and a surface of 2 to 4 bytes a pixel");
  // Counts the screen pixels that fit the surface: a 1000x700 surface at scale 2 holds 500x350,
  // giving {0,0,499,349} when that is smaller than the screen.
  visible_ = {0, 0, std::min(kScreenWidth, memory_.widthPixels / scale_) - 1,
              std::min(kScreenHeight, memory_.heightPixels / scale_) - 1};
}

PixelRect WindowCanvas::clipped(const PixelRect& rect) const {
  if (rect.empty()) return {};
  const PixelRect inside = intersect(rect, visible_);
  return inside.empty() ? PixelRect{} : inside;
}

void WindowCanvas::putSpan(int x, int y, const std::uint8_t* indices, int count) {
  const int bytes = memory_.bytesPerPixel;
  // With scale 2, 4 bytes a pixel, x 10 and y 3, the span starts 6 surface rows down and 80 bytes
  // in.
  std::uint8_t* first = memory_.pixels +
                        static_cast<std::ptrdiff_t>(y) * scale_ * memory_.pitchBytes +
                        static_cast<std::ptrdiff_t>(x) * scale_ * bytes;
  writeRow(first, indices, count, scale_, bytes, colours_);
  const std::size_t spanBytes = static_cast<std::size_t>(count) * scale_ * bytes;
  for (int s = 1; s < scale_; ++s) std::memcpy(first + s * memory_.pitchBytes, first, spanBytes);
}

PixelRect WindowCanvas::drawPixels(const Framebuffer& pixels, const PixelRect& rect) {
  const PixelRect area = clipped(rect);
  const int width = area.right - area.left + 1;
  for (int y = area.top; y <= area.bottom; ++y)
    putSpan(area.left, y, pixels.row(y) + area.left, width);
  return area;
}

PixelRect WindowCanvas::drawCells(const Screen& screen, const CellRect& cells) {
  const PixelRect area = clipped(
      intersect(pixelsOf(cells), {0, 0, kScreenWidth - 1, screen.rows() * kGlyphHeight - 1}));
  std::array<std::uint8_t, kScreenWidth> line{};
  for (int y = area.top; y <= area.bottom; ++y) {
    const int row = y / kGlyphHeight + 1;
    const int glyphLine = y % kGlyphHeight;
    for (int x = area.left; x <= area.right; ++x) {
      const Cell& cell = screen.cell(row, x / kGlyphWidth + 1);
      // Bit 7 of a glyph line is its leftmost pixel; a set bit draws the cell's foreground and a
      // clear one its background.
      const bool ink = (glyphOf(cell.character)[glyphLine] >> (7 - x % kGlyphWidth)) & 1;
      line[x] = ink ? cell.foreground : cell.background;
    }
    putSpan(area.left, y, line.data() + area.left, area.right - area.left + 1);
  }
  return area;
}

PixelRect WindowCanvas::fill(const PixelRect& rect, std::uint8_t colour) {
  const PixelRect area = clipped(rect);
  std::array<std::uint8_t, kScreenWidth> line{};
  line.fill(colour);
  for (int y = area.top; y <= area.bottom; ++y) {
    putSpan(area.left, y, line.data(), area.right - area.left + 1);
  }
  return area;
}

}  // namespace keldoran
