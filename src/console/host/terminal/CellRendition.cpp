#include "console/host/terminal/CellRendition.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "console/Cp437.h"
#include "console/graphics/Font.h"

namespace keldoran {
namespace {

using Histogram = std::array<int, 16>;

static_assert(std::endian::native == std::endian::little, "pixels are read eight at a time");

// For each glyph row, the bytes of its ink pixels in memory order (bit 7 is the leftmost pixel).
constexpr std::array<std::uint64_t, 256> kInkMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (int pixel = 0; pixel < 8; ++pixel) {
      if ((bits >> (7 - pixel)) & 1) masks[bits] |= std::uint64_t{0xFF} << (8 * pixel);
    }
  }
  return masks;
}();

// Most frequent colour, the lower index on a tie; kAnyColour when nothing was counted.
std::uint8_t mostFrequent(const Histogram& counts, std::uint8_t except = kAnyColour) {
  std::uint8_t best = kAnyColour;
  int bestCount = 0;
  for (std::uint8_t colour = 0; colour < counts.size(); ++colour) {
    if (colour != except && counts[colour] > bestCount) {
      best = colour;
      bestCount = counts[colour];
    }
  }
  return best;
}

// The colour a half shows: a minority colour wins over the background when it covers a line.
std::uint8_t halfColour(const Histogram& half, std::uint8_t background) {
  const std::uint8_t other = mostFrequent(half, background);
  if (other != kAnyColour && half[other] >= kLineWorthPixels) return other;
  return background;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of each of the eight bytes that equals `value`.
std::uint64_t bytesEqualTo(std::uint64_t eight, std::uint8_t value) {
  constexpr std::uint64_t kLow7 = ~kHighBits;
  const std::uint64_t x = eight ^ (0x0101010101010101ULL * value);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

int countHighBits(std::uint64_t highBits) {
  return static_cast<int>(((highBits >> 7) * 0x0101010101010101ULL) >> 56);
}

bool isBlank(char32_t glyph) {
  return glyph == U' ' || glyph == 0xA0;
}

TerminalCell withGlyph(char32_t glyph, std::uint8_t foreground, std::uint8_t background) {
  if (isBlank(glyph)) foreground = kAnyColour;
  if (glyph == 0x2588) background = kAnyColour;  // the full block covers its background
  return {glyph, foreground, background};
}

}  // namespace

TerminalCell textModeRendition(const Cell& cell) {
  return withGlyph(unicodeOfCp437(cell.character), cell.foreground, cell.background);
}

TerminalCell graphicsRendition(const Screen& screen, int row, int column) {
  const Framebuffer& pixels = screen.pixels();
  const int left = (column - 1) * kGlyphWidth;
  const int top = (row - 1) * kGlyphHeight;

  if (screen.textIntact(row, column)) {
    const Cell& cell = screen.cell(row, column);
    const Glyph& glyph = glyphOf(cell.character);
    // Usually the paper around the glyph is one colour: check that eight pixels at a time.
    std::uint8_t paperColour = kAnyColour;
    bool onePaperColour = true;
    for (int line = 0; line < kGlyphHeight && onePaperColour; ++line) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, pixels.row(top + line) + left, sizeof eight);
      const std::uint64_t paperMask = ~kInkMasks[glyph[line]];
      if (paperMask == 0) continue;
      if (paperColour == kAnyColour) {
        paperColour = static_cast<std::uint8_t>((eight >> std::countr_zero(paperMask)) & 0x0F);
      }
      onePaperColour = ((eight ^ (0x0101010101010101ULL * paperColour)) & paperMask) == 0;
    }
    if (onePaperColour)
      return withGlyph(unicodeOfCp437(cell.character), cell.foreground, paperColour);
    Histogram paper{};
    for (int line = 0; line < kGlyphHeight; ++line) {
      const std::uint8_t* pixel = pixels.row(top + line) + left;
      for (int bit = 0; bit < kGlyphWidth; ++bit) {
        if (((glyph[line] >> (7 - bit)) & 1) == 0) ++paper[pixel[bit] & 0x0F];
      }
    }
    return withGlyph(unicodeOfCp437(cell.character), cell.foreground, mostFrequent(paper));
  }

  // Most cells are one colour: settle those without counting.
  static_assert(kGlyphWidth == sizeof(std::uint64_t));
  std::uint64_t first = 0;
  std::memcpy(&first, pixels.row(top) + left, sizeof first);
  std::uint64_t difference = first ^ (0x0101010101010101ULL * (first & 0xFF));
  for (int line = 1; line < kGlyphHeight; ++line) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, pixels.row(top + line) + left, sizeof eight);
    difference |= eight ^ first;
  }
  if (difference == 0) return {U' ', kAnyColour, static_cast<std::uint8_t>(first & 0x0F)};

  // Count one colour after another, eight pixels at a time, until every pixel is counted.
  std::array<std::uint64_t, kGlyphHeight> lines{};
  std::array<std::uint64_t, kGlyphHeight> uncounted{};
  for (int line = 0; line < kGlyphHeight; ++line) {
    std::memcpy(&lines[line], pixels.row(top + line) + left, sizeof(std::uint64_t));
    uncounted[line] = kHighBits;
  }
  std::array<Histogram, 2> halves{};
  for (int line = 0; line < kGlyphHeight;) {
    if (uncounted[line] == 0) {
      ++line;
      continue;
    }
    const auto colour =
        static_cast<std::uint8_t>(lines[line] >> (std::countr_zero(uncounted[line]) & ~7));
    for (int other = line; other < kGlyphHeight; ++other) {
      const std::uint64_t equal = bytesEqualTo(lines[other], colour);
      halves[other < kGlyphHeight / 2 ? 0 : 1][colour & 0x0F] += countHighBits(equal);
      uncounted[other] &= ~equal;
    }
  }
  Histogram whole{};
  for (std::size_t colour = 0; colour < whole.size(); ++colour) {
    whole[colour] = halves[0][colour] + halves[1][colour];
  }
  const std::uint8_t background = mostFrequent(whole);
  const std::uint8_t upper = halfColour(halves[0], background);
  const std::uint8_t lower = halfColour(halves[1], background);
  if (upper == lower) return {U' ', kAnyColour, upper};
  return {kUpperHalfBlock, upper, lower};
}

}  // namespace keldoran
