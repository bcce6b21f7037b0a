/*
 * Draws the indexed screen into a window surface's memory at a whole-number scale. The constructor
 * builds a table entry for each of the 256 ordered pairs of 4-bit indices, holding 2 * scale
 * surface pixels in the surface's format, so putSpan turns each two screen pixels into one copy
 * and then duplicates the first surface row scale - 1 times. drawPixels, drawCells and fill clip
 * their rectangle to visible_, the part of the screen the surface holds, feed putSpan one row of
 * indices per screen row, and return the rectangle drawn.
 */
#include "host/window/WindowCanvas.h"

#include <algorithm>
#include <cstring>

#include "base/Verify.h"
#include "screen/Font.h"

namespace keldoran {

namespace {

// Writes one surface pixel value in the surface's own byte order and size.
void putValue(std::uint8_t* out, std::uint32_t value, int bytesPerPixel) {
  // Least significant byte first, for bytesPerPixel bytes.
  for (int b = 0; b < bytesPerPixel; ++b) out[b] = static_cast<std::uint8_t>(value >> (8 * b));
}

// Copies pairs of indices through the table; the fixed sizes let the copy be one store.
template <std::size_t PairBytes>
std::uint8_t* copyPairs(std::uint8_t* out, const std::uint8_t* indices, int pairs,
                        const std::uint8_t* table) {
  // Eight indices read at once, four pairs looked up from them.
  int i = 0;
  // Each byte keeps its low nibble; shifting left 4 and right 8 puts byte 2k's nibble above byte
  // 2k+1's in 16-bit lane k, so bytes 0x03 and 0x0A give pair 0x3A, as the scalar loop below
  // computes.
  for (; i + 4 <= pairs; i += 4, indices += 8, out += 4 * PairBytes) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, indices, sizeof eight);
    const std::uint64_t nibbles = eight & 0x0F0F0F0F0F0F0F0FULL;
    const std::uint64_t pairIndices = ((nibbles << 4) | (nibbles >> 8)) & 0x00FF00FF00FF00FFULL;
    std::memcpy(out, table + (pairIndices & 0xFF) * PairBytes, PairBytes);
    std::memcpy(out + PairBytes, table + ((pairIndices >> 16) & 0xFF) * PairBytes, PairBytes);
    std::memcpy(out + 2 * PairBytes, table + ((pairIndices >> 32) & 0xFF) * PairBytes, PairBytes);
    std::memcpy(out + 3 * PairBytes, table + (pairIndices >> 48) * PairBytes, PairBytes);
  }
  // The zero to three pairs left over.
  for (; i < pairs; ++i, indices += 2, out += PairBytes) {
    const unsigned pair = ((indices[0] & 0x0Fu) << 4) | (indices[1] & 0x0Fu);
    std::memcpy(out, table + pair * PairBytes, PairBytes);
  }
  return out;
}

// The result may be empty (left > right); callers check.
PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

}  // namespace

WindowCanvas::WindowCanvas(SurfaceMemory memory, int scale, const SurfaceColours& colours)
    : memory_(memory), scale_(scale) {
  verify(scale_ >= 1 && memory_.bytesPerPixel >= 2 && memory_.bytesPerPixel <= 4,
         "a whole scale and a surface of 2 to 4 bytes a pixel");
  // The screen part the surface can hold at this scale, never more than the screen itself.
  visible_ = {0, 0, std::min(kScreenWidth, memory_.widthPixels / scale_) - 1,
              std::min(kScreenHeight, memory_.heightPixels / scale_) - 1};
  const int pixelBytes = scale_ * memory_.bytesPerPixel;
  // Scale 2 on a 4-byte surface gives 8 bytes a pixel and 16 a pair, the copyPairs<16> case; scale
  // 1 on a 2-byte surface gives 4 and takes the general loop.
  pairBytes_ = 2 * pixelBytes;
  pairSpans_.resize(static_cast<std::size_t>(256) * static_cast<std::size_t>(pairBytes_));
  for (unsigned pair = 0; pair < 256; ++pair) {
    std::uint8_t* entry = pairSpans_.data() + pair * static_cast<std::size_t>(pairBytes_);
    for (int s = 0; s < 2 * scale_; ++s) {
      // The first `scale` surface pixels take the high nibble (the left pixel), the rest the low
      // one.
      const unsigned index = s < scale_ ? pair >> 4 : pair & 0x0Fu;
      putValue(entry + s * memory_.bytesPerPixel, colours[index], memory_.bytesPerPixel);
    }
  }
}

PixelRect WindowCanvas::clipped(const PixelRect& rect) const {
  if (rect.empty()) return {};
  const PixelRect inside = intersect(rect, visible_);
  return inside.empty() ? PixelRect{} : inside;
}

void WindowCanvas::putSpan(int x, int y, const std::uint8_t* indices, int count) {
  // Surface rows are pitchBytes apart and each screen pixel covers a scale-by-scale block.
  std::uint8_t* first = memory_.pixels +
                        static_cast<std::ptrdiff_t>(y) * scale_ * memory_.pitchBytes +
                        static_cast<std::ptrdiff_t>(x) * scale_ * memory_.bytesPerPixel;
  const int pairs = count / 2;
  const std::uint8_t* table = pairSpans_.data();
  std::uint8_t* out = first;
  switch (pairBytes_) {
    case 8:
      out = copyPairs<8>(out, indices, pairs, table);
      break;
    case 16:
      out = copyPairs<16>(out, indices, pairs, table);
      break;
    case 24:
      out = copyPairs<24>(out, indices, pairs, table);
      break;
    default:
      for (int i = 0; i < pairs; ++i, out += pairBytes_) {
        const unsigned pair = ((indices[2 * i] & 0x0Fu) << 4) | (indices[2 * i + 1] & 0x0Fu);
        std::memcpy(out, table + pair * static_cast<std::size_t>(pairBytes_),
                    static_cast<std::size_t>(pairBytes_));
      }
  }
  if (count % 2 != 0) {
    // The last pixel alone: the first half of any pair that starts with it.
    const unsigned pair = (indices[count - 1] & 0x0Fu) << 4;
    std::memcpy(out, table + pair * static_cast<std::size_t>(pairBytes_),
                static_cast<std::size_t>(pairBytes_ / 2));
  }
  const std::size_t spanBytes = static_cast<std::size_t>(count) * scale_ * memory_.bytesPerPixel;
  // The other scale - 1 surface rows are copies of the first.
  for (int s = 1; s < scale_; ++s) std::memcpy(first + s * memory_.pitchBytes, first, spanBytes);
}

void WindowCanvas::drawRow(const Framebuffer& pixels, int y, int left, int right) {
  // Unlike the other draws, drawRow does not clip: the caller must pass a span within visible_.
  verify(y >= visible_.top && y <= visible_.bottom && left >= visible_.left &&
             right <= visible_.right && left <= right,
         "a row span inside the visible screen");
  putSpan(left, y, pixels.row(y) + left, right - left + 1);
}

PixelRect WindowCanvas::drawPixels(const Framebuffer& pixels, const PixelRect& rect) {
  const PixelRect area = clipped(rect);
  const int width = area.right - area.left + 1;
  for (int y = area.top; y <= area.bottom; ++y)
    putSpan(area.left, y, pixels.row(y) + area.left, width);
  return area;
}

PixelRect WindowCanvas::drawCells(const Screen& screen, const CellRect& cells) {
  // Limited to the rows the screen has; screen cells are 1-based, pixels 0-based.
  const PixelRect area = clipped(
      intersect(pixelsOf(cells), {0, 0, kScreenWidth - 1, screen.rows() * kGlyphHeight - 1}));
  std::array<std::uint8_t, kScreenWidth> line{};
  for (int y = area.top; y <= area.bottom; ++y) {
    const int row = y / kGlyphHeight + 1;
    const int glyphLine = y % kGlyphHeight;
    for (int x = area.left; x <= area.right; ++x) {
      const Cell& cell = screen.cell(row, x / kGlyphWidth + 1);
      // The leftmost pixel of a cell reads bit 7 of the glyph's row byte.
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
  // The whole line holds the colour; only the clipped width is used.
  line.fill(colour);
  for (int y = area.top; y <= area.bottom; ++y) {
    putSpan(area.left, y, line.data(), area.right - area.left + 1);
  }
  return area;
}

}  // namespace keldoran
