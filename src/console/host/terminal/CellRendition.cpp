#include "console/host/terminal/CellRendition.h"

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

// The colour a half shows: a minority colour wins over the background when it covers a line.
std::uint8_t halfColour(const Histogram& half, std::uint8_t background) {
  const std::uint8_t other = mostFrequent(half, background);
  if (other != kAnyColour && half[other] >= kLineWorthPixels) return other;
  return background;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// What a pair of pixels adds to sixteen byte-wide colour counters: colours 0-7 in `low`, 8-15 in
// `high`, indexed by first << 4 | second.
struct PairCount {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

constexpr std::array<PairCount, 256> kPairCounts = [] {
  std::array<PairCount, 256> table{};
  for (unsigned pair = 0; pair < 256; ++pair) {
    for (const unsigned colour : {pair >> 4, pair & 0x0Fu}) {
      (colour < 8 ? table[pair].low : table[pair].high) += std::uint64_t{1} << (8 * (colour % 8));
    }
  }
  return table;
}();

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

}  // namespace

TerminalCell textModeRendition(const Cell& cell) {
  return withGlyph(unicodeOfCp437(cell.character), cell.foreground, cell.background);
}

TerminalCell graphicsRendition(const Screen& screen, int row, int column) {
  const Framebuffer& pixels = screen.pixels();
  const int left = (column - 1) * kGlyphWidth;
  const int top = (row - 1) * kGlyphHeight;

  // The cell's pixels are read once, eight at a time; everything below works on this copy.
  static_assert(kGlyphWidth == sizeof(std::uint64_t));
  std::array<std::uint64_t, kGlyphHeight> lines;  // every element is read in just below
  for (int line = 0; line < kGlyphHeight; ++line) {
    std::memcpy(&lines[line], pixels.row(top + line) + left, sizeof(std::uint64_t));
  }

  const Cell& cell = screen.cell(row, column);
  if (cell.holdsText) {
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
        paperColour =
            static_cast<std::uint8_t>((lines[line] >> std::countr_zero(paperMask)) & 0x0F);
      }
      onePaperColour = onePaperColour && ((lines[line] ^ (kOnes * paperColour)) & paperMask) == 0;
    }
    if (intact) {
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

  // One count per half, a pair of pixels at a time: the table adds both pixels' counts at once
  // to sixteen byte-wide counters held in two words.
  std::array<std::array<std::uint64_t, 2>, 2> packed{};
  for (int line = 0; line < kGlyphHeight; ++line) {
    std::array<std::uint64_t, 2>& half = packed[line < kGlyphHeight / 2 ? 0 : 1];
    const std::uint64_t nibbles = lines[line] & 0x0F0F0F0F0F0F0F0FULL;
    std::uint64_t pairs = ((nibbles << 4) | (nibbles >> 8)) & 0x00FF00FF00FF00FFULL;
    for (int pair = 0; pair < kGlyphWidth / 2; ++pair, pairs >>= 16) {
      const PairCount& add = kPairCounts[pairs & 0xFF];
      half[0] += add.low;
      half[1] += add.high;
    }
  }
  std::array<Histogram, 2> halves;  // every element is set just below
  Histogram whole;
  for (std::size_t colour = 0; colour < whole.size(); ++colour) {
    for (std::size_t half = 0; half < 2; ++half) {
      halves[half][colour] =
          static_cast<int>((packed[half][colour / 8] >> (8 * (colour % 8))) & 0xFF);
    }
    whole[colour] = halves[0][colour] + halves[1][colour];
  }
  const std::uint8_t background = mostFrequent(whole);
  const std::uint8_t upper = halfColour(halves[0], background);
  const std::uint8_t lower = halfColour(halves[1], background);
  if (upper == lower) return {U' ', kAnyColour, upper};
  return {kUpperHalfBlock, upper, lower};
}

}  // namespace keldoran
