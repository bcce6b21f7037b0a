/*
 * Stores the 640x480 screen as one row-major vector of palette bytes. The at, set and row members
 * do not check their bounds, so contains is the check that callers use first. Because the rows are
 * contiguous, the pointer that row returns can be offset by any x from 0 to 639.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "screen/Geometry.h"

namespace keldoran {

// The 640x480 graphics screen: one palette index per pixel, rows top to bottom.
class Framebuffer {
 public:
  static constexpr bool contains(int x, int y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
  }

  std::uint8_t at(int x, int y) const { return pixels_[index(x, y)]; }
  void set(int x, int y, std::uint8_t colour) { pixels_[index(x, y)] = colour; }
  std::uint8_t* row(int y) { return pixels_.data() + index(0, y); }
  const std::uint8_t* row(int y) const { return pixels_.data() + index(0, y); }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  void clear(std::uint8_t colour = 0) { pixels_.assign(pixels_.size(), colour); }

  bool operator==(const Framebuffer&) const = default;

 private:
  static constexpr std::size_t index(int x, int y) {
    // Example: pixel (10, 2) is at 2 × 640 + 10 = 1290.
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
  }

  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(kScreenWidth * kScreenHeight, 0);
};

}  // namespace keldoran
