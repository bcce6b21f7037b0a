/*
 * Works out how the graphics screen fits the terminal in pixels. It finds the pixel size of a cell
 * from the text area's pixel size, the largest whole scale that fits, and the centred cell and
 * pixel offset where the image starts. It also finds the scaled rectangle that a changed screen
 * rectangle covers.
 */
#include "console/host/terminal/PixelLayout.h"

#include <algorithm>

namespace keldoran {

// A zero CellPixels means unknown, and any non-positive or oversized input gives it. Division
// truncates, so 1283 pixels over 160 columns gives 8.
CellPixels cellPixelsOf(int areaWidthPixels, int areaHeightPixels, int columns, int rows) {
  if (areaWidthPixels <= 0 || areaHeightPixels <= 0 || columns <= 0 || rows <= 0) return {};
  if (areaWidthPixels > kLargestAreaPixels || areaHeightPixels > kLargestAreaPixels) return {};
  return {areaWidthPixels / columns, areaHeightPixels / rows};
}

std::optional<PixelPlacement> pixelPlacementOf(PixelProtocol protocol, int columns, int rows,
                                               CellPixels cell, PixelSize largestImage) {
  if (!cell.known() || columns <= 0 || rows <= 0) return std::nullopt;
  // Sixel leaves the terminal's bottom row out of the area.
  const int usableRows = protocol == PixelProtocol::Sixel ? rows - 1 : rows;
  const long long wholeWidth = static_cast<long long>(columns) * cell.width;
  const long long wholeHeight = static_cast<long long>(usableRows) * cell.height;
  if (wholeWidth > kLargestAreaPixels || wholeHeight > kLargestAreaPixels) return std::nullopt;
  const int areaWidth = static_cast<int>(wholeWidth);
  const int areaHeight = static_cast<int>(wholeHeight);
  // The scale is the largest whole factor that fits both ways, capped by kLargestPixelScale and,
  // when known, by the largest image size. Below 1 the screen cannot be placed.
  int scale = std::min({areaWidth / kScreenWidth, areaHeight / kScreenHeight, kLargestPixelScale});
  if (largestImage.width > 0 && largestImage.height > 0) {
    scale =
        std::min({scale, largestImage.width / kScreenWidth, largestImage.height / kScreenHeight});
  }
  if (scale < 1) return std::nullopt;

  PixelPlacement placement;
  placement.scale = scale;
  placement.widthPixels = kScreenWidth * scale;
  placement.heightPixels = kScreenHeight * scale;
  placement.cell = cell;
  int left = (areaWidth - placement.widthPixels) / 2;
  int top = (areaHeight - placement.heightPixels) / 2;
  // Sixel output carries no pixel offset, so the origin is rounded down to a cell boundary and
  // both offsets become 0. With 8-pixel cells, a left of 180 becomes 176 (column 23, offset 0),
  // while kitty keeps column 23 with offset 4.
  if (protocol == PixelProtocol::Sixel) {
    left -= left % cell.width;
    top -= top % cell.height;
  }
  placement.column = left / cell.width + 1;
  placement.row = top / cell.height + 1;
  placement.offsetXPixels = left % cell.width;
  placement.offsetYPixels = top % cell.height;
  return placement;
}

// Clips to the screen, then scales by whole pixels: source 3..5 with scale 2 becomes 6..11.
PixelRect scaledRectOf(const PixelRect& screenPixels, int scale) {
  if (screenPixels.empty()) return {};
  const PixelRect clipped{std::max(screenPixels.left, 0), std::max(screenPixels.top, 0),
                          std::min(screenPixels.right, kScreenWidth - 1),
                          std::min(screenPixels.bottom, kScreenHeight - 1)};
  if (clipped.empty()) return {};
  return {clipped.left * scale, clipped.top * scale, (clipped.right + 1) * scale - 1,
          (clipped.bottom + 1) * scale - 1};
}

}  // namespace keldoran
