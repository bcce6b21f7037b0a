#include "console/host/terminal/CellRendition.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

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

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

bool isBlank(char32_t glyph) {
  return glyph == U' ' || glyph == 0xA0;
}

// High bit of each byte set where that byte is not zero; every byte must be below 0x80.
constexpr std::uint64_t nonZeroBytes(std::uint64_t bytes) {
  return (bytes + 0x7F7F7F7F7F7F7F7FULL) & 0x8080808080808080ULL;
}

// The rendition of a cell of exactly two colours, with the counts taken by bit tricks; the same
// as counting every pixel would give. None when the cell has more colours.
std::optional<TerminalCell> twoColourRendition(const std::array<std::uint64_t, kGlyphHeight>& nibbles) {
  const std::uint64_t first = nibbles[0] & 0x0F;
  const std::uint64_t firstBytes = kOnes * first;
  std::uint64_t second = kOnes;  // not yet found
  std::array<int, 2> secondCount{};  // pixels of the second colour in the upper and lower half
  for (int line = 0; line < kGlyphHeight; ++line) {
    const std::uint64_t notFirst = nonZeroBytes(nibbles[line] ^ firstBytes);
    if (notFirst == 0) continue;
    if (second == kOnes) second = (nibbles[line] >> (std::countr_zero(notFirst) - 7)) & 0x0F;
    if ((notFirst & nonZeroBytes(nibbles[line] ^ (kOnes * second))) != 0) return std::nullopt;
    // One bit per byte, summed by a multiply: no popcount instruction is assumed.
    secondCount[line < kGlyphHeight / 2 ? 0 : 1] += static_cast<int>(((notFirst >> 7) * kOnes) >> 56);
  }
  constexpr int kHalfPixels = kGlyphWidth * kGlyphHeight / 2;
  const int secondTotal = secondCount[0] + secondCount[1];
  const int firstTotal = 2 * kHalfPixels - secondTotal;
  const bool secondIsBackground =
      secondTotal > firstTotal || (secondTotal == firstTotal && second < first);
  const auto background = static_cast<std::uint8_t>(secondIsBackground ? second : first);
  const auto other = static_cast<std::uint8_t>(secondIsBackground ? first : second);
  std::array<std::uint8_t, 2> shown{};
  for (std::size_t half = 0; half < 2; ++half) {
    const int otherCount = secondIsBackground ? kHalfPixels - secondCount[half] : secondCount[half];
    shown[half] = otherCount >= kLineWorthPixels ? other : background;
  }
  if (shown[0] == shown[1]) return TerminalCell{U' ', kAnyColour, shown[0]};
  return TerminalCell{kUpperHalfBlock, shown[0], shown[1]};
}

TerminalCell withGlyph(char32_t glyph, std::uint8_t foreground, std::uint8_t background) {
  if (isBlank(glyph)) foreground = kAnyColour;
  if (glyph == 0x2588) background = kAnyColour;  // the full block covers its background
  return {glyph, foreground, background};
}

// The cell's 8x16 pixels, eight at a time.
std::array<std::uint64_t, kGlyphHeight> cellLines(const Screen& screen, int row, int column) {
  static_assert(kGlyphWidth == sizeof(std::uint64_t));
  const Framebuffer& pixels = screen.pixels();
  const int left = (column - 1) * kGlyphWidth;
  const int top = (row - 1) * kGlyphHeight;
  std::array<std::uint64_t, kGlyphHeight> lines;  // every element is read in just below
  for (int line = 0; line < kGlyphHeight; ++line) {
    std::memcpy(&lines[line], pixels.row(top + line) + left, sizeof(std::uint64_t));
  }
  return lines;
}

std::optional<TerminalCell> printedRendition(const Cell& cell,
                                             const std::array<std::uint64_t, kGlyphHeight>& lines) {
  // Printed text still stands when every ink pixel has its foreground colour; usually the
  // paper around it is then one colour too.
  const Glyph& glyph = glyphOf(cell.character);
  const std::uint64_t ink = kOnes * cell.foreground;
  bool intact = true;
  std::uint8_t paperColour = kAnyColour;
  bool onePaperColour = true;
  for (int line = 0; line < kGlyphHeight; ++line) {
    const std::uint64_t inkMask = kInkMasks[glyph[line]];
    intact = intact && ((lines[line] ^ ink) & inkMask) == 0;
    const std::uint64_t paperMask = ~inkMask;
    if (paperMask == 0) continue;
    if (paperColour == kAnyColour) {
      paperColour = static_cast<std::uint8_t>((lines[line] >> std::countr_zero(paperMask)) & 0x0F);
    }
    onePaperColour = onePaperColour && ((lines[line] ^ (kOnes * paperColour)) & paperMask) == 0;
  }
  if (!intact) return std::nullopt;
  if (!onePaperColour) {
    Histogram paper{};
    for (int line = 0; line < kGlyphHeight; ++line) {
      const unsigned inkBits = glyph[line];
      for (int bit = 0; bit < kGlyphWidth; ++bit) {
        if (((inkBits >> (7 - bit)) & 1) == 0) ++paper[(lines[line] >> (8 * bit)) & 0x0F];
      }
    }
    paperColour = mostFrequent(paper);
  }
  return withGlyph(unicodeOfCp437(cell.character), cell.foreground, paperColour);
}

}  // namespace

TerminalCell textModeRendition(const Cell& cell) {
  return withGlyph(unicodeOfCp437(cell.character), cell.foreground, cell.background);
}

std::optional<TerminalCell> printedRendition(const Screen& screen, int row, int column) {
  const Cell& cell = screen.cell(row, column);
  if (!cell.holdsText) return std::nullopt;
  return printedRendition(cell, cellLines(screen, row, column));
}

TerminalCell halfBlockRendition(const CellColourCounts& counts) {
  // Each colour's count with its index folded in below it, so that the largest key is the most
  // frequent colour and, on a tie, the lower index.
  constexpr unsigned kColours = 16;
  const auto key = [](unsigned count, unsigned colour) {
    return count * kColours + (kColours - 1 - colour);
  };
  const auto colourOf = [](unsigned key) {
    return static_cast<std::uint8_t>(kColours - 1 - key % kColours);
  };
  const auto& [upperCounts, lowerCounts] = counts.halves;
  unsigned wholeBest = 0;
  for (unsigned colour = 0; colour < kColours; ++colour) {
    wholeBest = std::max(wholeBest, key(upperCounts[colour] + lowerCounts[colour], colour));
  }
  const std::uint8_t background = colourOf(wholeBest);
  // Each half's commonest other colour, in one pass without branches.
  unsigned upperBest = 0;
  unsigned lowerBest = 0;
  for (unsigned colour = 0; colour < kColours; ++colour) {
    const unsigned counted = colour == background ? 0u : ~0u;
    upperBest = std::max(upperBest, key(upperCounts[colour], colour) & counted);
    lowerBest = std::max(lowerBest, key(lowerCounts[colour], colour) & counted);
  }
  // A half shows that colour when it covers a line.
  const auto halfColour = [background, colourOf](unsigned best) {
    return best / kColours >= kLineWorthPixels ? colourOf(best) : background;
  };
  const std::uint8_t upper = halfColour(upperBest);
  const std::uint8_t lower = halfColour(lowerBest);
  if (upper == lower) return {U' ', kAnyColour, upper};
  return {kUpperHalfBlock, upper, lower};
}

TerminalCell graphicsRendition(const Screen& screen, int row, int column) {
  // The cell's pixels are read once; everything below works on this copy.
  const std::array<std::uint64_t, kGlyphHeight> lines = cellLines(screen, row, column);
  const Cell& cell = screen.cell(row, column);
  if (cell.holdsText) {
    if (const auto printed = printedRendition(cell, lines)) return *printed;
  }

  // Most cells are one colour: settle those without counting.
  std::uint64_t difference = 0;
  const std::uint64_t first = kOnes * (lines[0] & 0xFF);
  for (const std::uint64_t line : lines) difference |= line ^ first;
  if (difference == 0) return {U' ', kAnyColour, static_cast<std::uint8_t>(lines[0] & 0x0F)};

  // Most of the rest are a line or an edge on one colour.
  std::array<std::uint64_t, kGlyphHeight> nibbles;  // every element is set just below
  for (int line = 0; line < kGlyphHeight; ++line) nibbles[line] = lines[line] & 0x0F0F0F0F0F0F0F0FULL;
  if (const auto twoColours = twoColourRendition(nibbles)) return *twoColours;

  return halfBlockRendition(CellColourCounts::of(lines));
}

}  // namespace keldoran
