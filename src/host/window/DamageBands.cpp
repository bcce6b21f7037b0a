/*
 * Keeps one bounding rectangle per band of rows. add clips a rectangle to the screen's rows,
 * splits it at band edges and unites each piece with its band, counting bands as they first fill
 * so that empty() is cheap. rectangles then lists the bands top to bottom, joining neighbours of
 * equal width.
 */
#include "host/window/DamageBands.h"

#include <algorithm>

namespace keldoran {

void DamageBands::add(const PixelRect& rect) {
  if (rect.empty()) return;
  const int top = std::max(rect.top, 0);
  // Only rows are clipped; left and right are kept as given.
  const int bottom = std::min(rect.bottom, kScreenHeight - 1);
  for (int band = top / kBandHeight; band <= bottom / kBandHeight; ++band) {
    const int bandTop = std::max(top, band * kBandHeight);
    const int bandBottom = std::min(bottom, band * kBandHeight + kBandHeight - 1);
    PixelRect& held = bands_[static_cast<std::size_t>(band)];
    if (held.empty()) ++count_;
    held = held.united({rect.left, bandTop, rect.right, bandBottom});
  }
}

void DamageBands::addRow(int y, int left, int right) {
  add({left, y, right, y});
}

void DamageBands::clear() {
  bands_.fill(PixelRect{});
  count_ = 0;
}

std::size_t DamageBands::rectangles(std::array<PixelRect, kBands>& out) const {
  std::size_t written = 0;
  for (const PixelRect& band : bands_) {
    if (band.empty()) continue;
    if (written > 0) {
      PixelRect& last = out[written - 1];
      // Bands 0 and 1 both spanning columns 10..50 become one rectangle covering both bands' rows.
      if (last.left == band.left && last.right == band.right && last.bottom + 1 == band.top) {
        last.bottom = band.bottom;
        continue;
      }
    }
    out[written++] = band;
  }
  return written;
}

}  // namespace keldoran
