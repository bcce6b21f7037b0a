#pragma once

#include <optional>
#include <string>

#include "screen/Geometry.h"

namespace keldoran {

// The protocols by which a terminal shows real pixels.
enum class PixelProtocol { Kitty, Sixel };

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The size of one terminal cell in the terminal's own pixels, and the whole text area it was
// worked out from, as the terminal said it (0 where it said none).
struct CellPixels {
  int width = 0;
  int height = 0;
  int areaWidth = 0;
  int areaHeight = 0;
  bool known() const { return width > 0 && height > 0; }
  bool operator==(const CellPixels&) const = default;
};

// The longest side a terminal's text area can have on a real screen; a terminal that says more is
// mistaken, and its cells count as of unknown size.
inline constexpr int kLargestAreaPixels = 16384;
// The largest whole scale the graphics screen is shown at (5120x3840): no screen holds more.
inline constexpr int kLargestPixelScale = 8;

// The cell size from a whole area's pixels and its cells; unknown when either is 0 or the area is
// larger than any screen, which then stands as said, for the line that tells why.
CellPixels cellPixelsOf(int areaWidthPixels, int areaHeightPixels, int columns, int rows);

// A shrinking of the graphics screen by numerator/denominator, for a pixel area smaller than it.
struct PixelShrink {
  int numerator = 1;
  int denominator = 1;
  bool shrinks() const { return numerator < denominator; }
  bool operator==(const PixelShrink&) const = default;
};

// The shrinkings tried, largest first; each gives whole sizes, and none takes more than two source
// pixels a side into one. Below half, 8x16 text can no longer be read: cells show it better.
inline constexpr PixelShrink kPixelShrinks[] = {{7, 8}, {4, 5}, {3, 4}, {5, 8}, {3, 5}, {1, 2}};
inline constexpr PixelShrink kSmallestPixelShrink = {1, 2};

// Where the graphics screen stands as pixels: scaled by a whole factor (or shrunk, at scale 1),
// centred, its top-left corner in a cell (1-based) plus a pixel offset inside that cell.
struct PixelPlacement {
  int scale = 1;
  int widthPixels = 0;  // the scaled image
  int heightPixels = 0;
  int row = 1;
  int column = 1;
  int offsetXPixels = 0;  // from the cell's left edge
  int offsetYPixels = 0;
  CellPixels cell;
  PixelShrink shrink;
  bool operator==(const PixelPlacement&) const = default;
};

// The largest whole scale that fits the terminal, at most kLargestPixelScale; else the largest
// shrinking that fits; none when not even half of 640x480 fits, the cells are of unknown size or
// they make an area larger than any screen.
// Sixel images start at a cell's corner and must end above the last row, lest the terminal
// scroll; kitty images take any pixel offset and never scroll.
// `largestImage`: the largest image the terminal takes, when it said so (0 when not).
std::optional<PixelPlacement> pixelPlacementOf(PixelProtocol protocol, int columns, int rows,
                                               CellPixels cell, PixelSize largestImage = {});

// Why pixelPlacementOf gives none, as a clause for the line after the run: what the terminal has
// and what would give pixels. Empty when it gives a placement.
std::string pixelRefusalOf(PixelProtocol protocol, int columns, int rows, CellPixels cell,
                           PixelSize largestImage = {});

// The scaled pixels a changed screen rectangle covers, clipped to the scaled image.
PixelRect scaledRectOf(const PixelRect& screenPixels, int scale);

}  // namespace keldoran
