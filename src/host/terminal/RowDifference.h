#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace keldoran {

// The first and last index where two rows of pixels differ, none when they are equal.
struct DifferingStretch {
  std::size_t first = 0;
  std::size_t last = 0;
};

// Eight pixels at a time: a line across a wide rectangle changes a few pixels of each row.
inline std::optional<DifferingStretch> differingStretch(const std::uint8_t* now,
                                                        const std::uint8_t* before,
                                                        std::size_t length) {
  static_assert(std::endian::native == std::endian::little, "the lowest byte is the first pixel");
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  const auto wordAt = [](const std::uint8_t* row, std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, row + at, kWord);
    return word;
  };
  std::size_t first = 0;
  for (;; first += kWord) {
    if (first + kWord > length) {
      while (first < length && now[first] == before[first]) ++first;
      if (first == length) return std::nullopt;
      break;
    }
    const std::uint64_t differs = wordAt(now, first) ^ wordAt(before, first);
    if (differs != 0) {
      first += static_cast<std::size_t>(std::countr_zero(differs)) / 8;
      break;
    }
  }
  std::size_t end = length;  // one past the last differing pixel
  while (end - first >= kWord) {
    const std::uint64_t differs = wordAt(now, end - kWord) ^ wordAt(before, end - kWord);
    if (differs != 0) {
      end -= static_cast<std::size_t>(std::countl_zero(differs)) / 8;
      return DifferingStretch{first, end - 1};
    }
    end -= kWord;
  }
  while (now[end - 1] == before[end - 1]) --end;
  return DifferingStretch{first, end - 1};
}

}  // namespace keldoran
