#include "console/host/terminal/CellRendition.h"

#include <array>
#include <cstdint>

#include "console/Cp437.h"
#include "console/graphics/Font.h"

namespace keldoran {
namespace {

using Histogram = std::array<int, 16>;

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

bool isBlank(char32_t glyph) { return glyph == U' ' || glyph == 0xA0; }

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
    Histogram paper{};
    for (int line = 0; line < kGlyphHeight; ++line) {
      const std::uint8_t* pixel = pixels.row(top + line) + left;
      for (int bit = 0; bit < kGlyphWidth; ++bit) {
        if (((glyph[line] >> (7 - bit)) & 1) == 0) ++paper[pixel[bit] & 0x0F];
      }
    }
    return withGlyph(unicodeOfCp437(cell.character), cell.foreground, mostFrequent(paper));
  }

  std::array<Histogram, 2> halves{};
  for (int line = 0; line < kGlyphHeight; ++line) {
    Histogram& half = halves[line < kGlyphHeight / 2 ? 0 : 1];
    const std::uint8_t* pixel = pixels.row(top + line) + left;
    for (int bit = 0; bit < kGlyphWidth; ++bit) ++half[pixel[bit] & 0x0F];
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
