#include "console/host/terminal/CellColourCounts.h"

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

// What one pixel adds to the counters, by its colour.
constexpr std::array<PackedCounts, 16> kPixelCounts = [] {
  std::array<PackedCounts, 16> table{};
  for (unsigned colour = 0; colour < 16; ++colour) {
    (colour < 8 ? table[colour].low : table[colour].high) = std::uint64_t{1} << (8 * (colour % 8));
  }
  return table;
}();

// High bit of each byte set where that byte is not zero; every byte must be below 0x80.
constexpr std::uint64_t nonZeroBytes(std::uint64_t bytes) {
  return (bytes + 0x7F7F7F7F7F7F7F7FULL) & 0x8080808080808080ULL;
}

// Changing more pixels than this one by one costs more than counting the cell afresh.
constexpr int kPixelsWorthRecounting = 24;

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
  for (const std::uint64_t line : lines) difference |= line ^ first;
  if (difference == 0) return ofOneColour(static_cast<std::uint8_t>(lines[0] & 0x0F));

  CellColourCounts counts;
  for (std::size_t half = 0; half < 2; ++half) {
    PackedCounts packed;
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
  std::array<PackedCounts, 2> packed{load(halves[0]), load(halves[1])};
  int budget = kPixelsWorthRecounting;
  for (unsigned lines = changedLines; lines != 0; lines &= lines - 1) {
    const int line = std::countr_zero(lines);
    PackedCounts& half = packed[line < kGlyphHeight / 2 ? 0 : 1];
    const std::uint64_t differing = (before[line] ^ after[line]) & 0x0F0F0F0F0F0F0F0FULL;
    for (std::uint64_t bytes = nonZeroBytes(differing); bytes != 0; bytes &= bytes - 1) {
      if (--budget < 0) {
        *this = of(after);
        return;
      }
      const int shift = std::countr_zero(bytes) - 7;
      // The new pixel is added before the old is taken off, so no counter goes below 0.
      const PackedCounts& added = kPixelCounts[(after[line] >> shift) & 0x0F];
      const PackedCounts& removed = kPixelCounts[(before[line] >> shift) & 0x0F];
      half.low = half.low + added.low - removed.low;
      half.high = half.high + added.high - removed.high;
    }
  }
  store(packed[0], halves[0]);
  store(packed[1], halves[1]);
}

}  // namespace keldoran
