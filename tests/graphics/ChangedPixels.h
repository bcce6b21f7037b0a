/*
 * Helpers that bound every pixel differing between two framebuffers and print that rectangle for
 * failure messages.
 */
#pragma once

#include <string>

#include "screen/Framebuffer.h"
#include "screen/Geometry.h"

namespace keldoran {

// The rectangle bounding every pixel that differs between two pictures.
inline PixelRect changedPixels(const Framebuffer& before, const Framebuffer& after) {
  // Starts empty, so identical pictures give an empty rectangle; each differing pixel widens it by
  // uniting a one-pixel rectangle.
  PixelRect rect;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (before.at(x, y) == after.at(x, y)) continue;
      rect = rect.united(PixelRect{x, y, x, y});
    }
  }
  return rect;
}

inline std::string describe(const PixelRect& rect) {
  if (rect.empty()) return "(empty)";
  return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

}  // namespace keldoran
