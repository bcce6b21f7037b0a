#include "host/terminal/CellRendition.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "screen/Cp437.h"
#include "screen/Font.h"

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

HalfColours halfColoursOf(const std::uint64_t* lines, int lineCount) {
  HalfColours colours;
  std::array<std::uint16_t, 16> rowsOf{};    // by colour, a bit for each line it is on
  std::array<std::uint8_t, 16> columnsOf{};  // by colour, a bit for each column it is in
  for (int line = 0; line < lineCount; ++line) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const auto colour = static_cast<std::size_t>((lines[line] >> (8 * x)) & 0x0F);
      ++colours.counts[colour];
      rowsOf[colour] = static_cast<std::uint16_t>(rowsOf[colour] | (1u << line));
      columnsOf[colour] = static_cast<std::uint8_t>(columnsOf[colour] | (1u << x));
    }
  }
  const auto span = [](unsigned bits) {
    return bits == 0 ? 0 : static_cast<int>(std::bit_width(bits)) - std::countr_zero(bits);
  };
  const int acrossWidth = kGlyphWidth * 3 / 4;
  const int acrossHeight = lineCount * 3 / 4;
  for (std::size_t colour = 0; colour < colours.counts.size(); ++colour) {
    const int count = colours.counts[colour];
    if ((span(columnsOf[colour]) >= acrossWidth && count >= acrossWidth) ||
        (span(rowsOf[colour]) >= acrossHeight && count >= acrossHeight)) {
      colours.crossing = static_cast<std::uint16_t>(colours.crossing | (1u << colour));
    }
  }
  return colours;
}

TerminalCell twoHalvesRendition(const HalfColours& upper, const HalfColours& lower,
                                int lineWorthPixels) {
  Histogram whole{};
  int colourCount = 0;
  for (std::size_t colour = 0; colour < whole.size(); ++colour) {
    whole[colour] = upper.counts[colour] + lower.counts[colour];
    if (whole[colour] > 0) ++colourCount;
  }
  const std::uint8_t background = mostFrequent(whole);
  const auto halfColour = [&](const HalfColours& half) -> std::uint8_t {
    if (colourCount <= 2) {
      const std::uint8_t other = mostFrequent(half.counts, background);
      return other != kAnyColour && half.counts[other] >= lineWorthPixels ? other : background;
    }
    const std::uint8_t commonest = mostFrequent(half.counts);
    if (commonest != background) return commonest;
    const unsigned lines = half.crossing & ~(1u << background);
    return std::has_single_bit(lines) ? static_cast<std::uint8_t>(std::countr_zero(lines))
                                      : commonest;
  };
  const std::uint8_t upperColour = halfColour(upper);
  const std::uint8_t lowerColour = halfColour(lower);
  if (upperColour == lowerColour) return {U' ', kAnyColour, upperColour};
  return {kUpperHalfBlock, upperColour, lowerColour};
}

#if defined(__SSE2__)

namespace {

// The lowest colour among those of the largest count, and that count.
std::pair<std::uint8_t, unsigned> commonest(__m128i counts) {
  __m128i largest = _mm_max_epu8(counts, _mm_srli_si128(counts, 8));
  largest = _mm_max_epu8(largest, _mm_srli_si128(largest, 4));
  largest = _mm_max_epu8(largest, _mm_srli_si128(largest, 2));
  largest = _mm_max_epu8(largest, _mm_srli_si128(largest, 1));
  const auto count = static_cast<unsigned>(_mm_cvtsi128_si32(largest) & 0xFF);
  const int ofLargest =
      _mm_movemask_epi8(_mm_cmpeq_epi8(counts, _mm_set1_epi8(static_cast<char>(count))));
  return {static_cast<std::uint8_t>(std::countr_zero(static_cast<unsigned>(ofLargest))), count};
}

}  // namespace

TerminalCell halfBlockRendition(const CellColourCounts& counts, const CellLines& lines) {
  // All sixteen colours at once: the same choice as twoHalvesRendition.
  const __m128i upperCounts =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts.halves[0].data()));
  const __m128i lowerCounts =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts.halves[1].data()));
  const __m128i wholeCounts = _mm_add_epi8(upperCounts, lowerCounts);
  const std::uint8_t background = commonest(wholeCounts).first;
  const int absent = _mm_movemask_epi8(_mm_cmpeq_epi8(wholeCounts, _mm_setzero_si128()));
  const bool twoColours = std::popcount(static_cast<unsigned>(absent)) >= 14;
  const __m128i colours = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i isBackground =
      _mm_cmpeq_epi8(colours, _mm_set1_epi8(static_cast<char>(background)));
  const auto halfColour = [&](int half, __m128i halfCounts) -> std::uint8_t {
    if (twoColours) {
      const auto [other, count] = commonest(_mm_andnot_si128(isBackground, halfCounts));
      return count >= kLineWorthPixels ? other : background;
    }
    const std::uint8_t mostPixels = commonest(halfCounts).first;
    if (mostPixels != background) return mostPixels;
    // Only a cell of three or more colours needs to know where its colours lie.
    const unsigned crossing =
        halfColoursOf(lines.data() + half * kGlyphHeight / 2, kGlyphHeight / 2).crossing &
        ~(1u << background);
    return std::has_single_bit(crossing) ? static_cast<std::uint8_t>(std::countr_zero(crossing))
                                         : mostPixels;
  };
  const std::uint8_t upper = halfColour(0, upperCounts);
  const std::uint8_t lower = halfColour(1, lowerCounts);
  if (upper == lower) return {U' ', kAnyColour, upper};
  return {kUpperHalfBlock, upper, lower};
}

#else

TerminalCell halfBlockRendition(const CellColourCounts&, const CellLines& lines) {
  return twoHalvesRendition(halfColoursOf(lines.data(), kGlyphHeight / 2),
                            halfColoursOf(lines.data() + kGlyphHeight / 2, kGlyphHeight / 2),
                            kLineWorthPixels);
}

#endif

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

  return halfBlockRendition(CellColourCounts::of(lines), lines);
}

}  // namespace keldoran
