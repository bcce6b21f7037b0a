#include "host/terminal/CellColourCounts.h"

#include <bit>
#include <cstring>

namespace keldoran {
namespace {

static_assert(std::endian::native == std::endian::little, "counters are read eight at a time");

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Sixteen byte-wide colour counters in two words: colours 0-7 in `low`, 8-15 in `high`.
struct PackedCounts {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// What a pair of pixels adds to the counters, indexed by first << 4 | second.
constexpr std::array<PackedCounts, 256> kPairCounts = [] {
  std::array<PackedCounts, 256> table{};
  for (unsigned pair = 0; pair < 256; ++pair) {
    for (const unsigned colour : {pair >> 4, pair & 0x0Fu}) {
      (colour < 8 ? table[pair].low : table[pair].high) += std::uint64_t{1} << (8 * (colour % 8));
    }
  }
  return table;
}();

// The counts of one line's eight pixels, a pair at a time.
PackedCounts countsOfLine(std::uint64_t line) {
  const std::uint64_t nibbles = line & 0x0F0F0F0F0F0F0F0FULL;
  std::uint64_t pairs = ((nibbles << 4) | (nibbles >> 8)) & 0x00FF00FF00FF00FFULL;
  PackedCounts counts;
#pragma GCC unroll 4
  for (int pair = 0; pair < kGlyphWidth / 2; ++pair, pairs >>= 16) {
    const PackedCounts& add = kPairCounts[pairs & 0xFF];
    counts.low += add.low;
    counts.high += add.high;
  }
  return counts;
}

PackedCounts load(const std::array<std::uint8_t, 16>& half) {
  PackedCounts counts;
  std::memcpy(&counts.low, half.data(), sizeof counts.low);
  std::memcpy(&counts.high, half.data() + sizeof counts.low, sizeof counts.high);
  return counts;
}

void store(const PackedCounts& counts, std::array<std::uint8_t, 16>& half) {
  std::memcpy(half.data(), &counts.low, sizeof counts.low);
  std::memcpy(half.data() + sizeof counts.low, &counts.high, sizeof counts.high);
}

}  // namespace

CellColourCounts CellColourCounts::ofOneColour(std::uint8_t colour) {
  CellColourCounts counts;
  counts.halves[0][colour & 0x0F] = kHalfPixels;
  counts.halves[1][colour & 0x0F] = kHalfPixels;
  return counts;
}

CellColourCounts CellColourCounts::of(const CellLines& lines) {
  // Most cells are one colour: settle those without counting.
  std::uint64_t difference = 0;
  const std::uint64_t first = kOnes * (lines[0] & 0xFF);
#pragma GCC unroll 16
  for (const std::uint64_t line : lines) difference |= line ^ first;
  if (difference == 0) return ofOneColour(static_cast<std::uint8_t>(lines[0] & 0x0F));

  CellColourCounts counts;
  for (std::size_t half = 0; half < 2; ++half) {
    PackedCounts packed;
#pragma GCC unroll 8
    for (int line = 0; line < kGlyphHeight / 2; ++line) {
      const PackedCounts add = countsOfLine(lines[half * kGlyphHeight / 2 + line]);
      packed.low += add.low;
      packed.high += add.high;
    }
    store(packed, counts.halves[half]);
  }
  return counts;
}

void CellColourCounts::change(const CellLines& before, const CellLines& after,
                              unsigned changedLines) {
  // Past half the lines, counting the cell afresh reads fewer pixels.
  if (std::popcount(changedLines) > kGlyphHeight / 2) {
    *this = of(after);
    return;
  }
  std::array<PackedCounts, 2> packed{load(halves[0]), load(halves[1])};
  for (unsigned lines = changedLines; lines != 0; lines &= lines - 1) {
    const int line = std::countr_zero(lines);
    PackedCounts& half = packed[line < kGlyphHeight / 2 ? 0 : 1];
    // The new line is added before the old is taken off, so no counter goes below 0; the pixels
    // the two share cancel out.
    const PackedCounts added = countsOfLine(after[line]);
    const PackedCounts removed = countsOfLine(before[line]);
    half.low = half.low + added.low - removed.low;
    half.high = half.high + added.high - removed.high;
  }
  store(packed[0], halves[0]);
  store(packed[1], halves[1]);
}

}  // namespace keldoran
