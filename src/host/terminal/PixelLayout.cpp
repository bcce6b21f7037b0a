/*
 * Works out where, and at what size, the graphics screen stands as pixels in the terminal's text
 * area. cellPixelsOf derives the cell size from the area. roomOf bounds the usable pixels by
 * protocol and by the terminal's largest image. pixelPlacementOf picks a whole scale or a shrink
 * and centres the image. pixelRefusalOf reruns the same steps to say which one failed, and
 * scaledRectOf maps changed screen pixels into the scaled image.
 */
#include "host/terminal/PixelLayout.h"

#include <algorithm>

namespace keldoran {

CellPixels cellPixelsOf(int areaWidthPixels, int areaHeightPixels, int columns, int rows) {
  if (areaWidthPixels <= 0 || areaHeightPixels <= 0 || columns <= 0 || rows <= 0) return {};
  if (areaWidthPixels > kLargestAreaPixels || areaHeightPixels > kLargestAreaPixels)
    return {0, 0, areaWidthPixels, areaHeightPixels};
  // Division truncates, so leftover pixels are dropped: 1283x800 over 160x50 cells gives 8x16
  // cells. An oversized area above instead keeps its figures with zero cell size, so known() is
  // false but the refusal can still quote the area.
  return {areaWidthPixels / columns, areaHeightPixels / rows, areaWidthPixels, areaHeightPixels};
}

namespace {

// The pixels an image may take: the usable text area, within the largest image the terminal takes.
struct Room {
  bool known = false;  // false when the cells are unknown or larger than any screen
  int areaWidth = 0;
  int areaHeight = 0;
  int width = 0;
  int height = 0;
};

Room roomOf(PixelProtocol protocol, int columns, int rows, CellPixels cell,
            PixelSize largestImage) {
  Room room;
  if (!cell.known() || columns <= 0 || rows <= 0) return room;
  // A sixel image that reaches the last row scrolls the terminal.
  const int usableRows = protocol == PixelProtocol::Sixel ? rows - 1 : rows;
  // The products are formed in long long so that huge cells cannot overflow int before the
  // kLargestAreaPixels check.
  const long long wholeWidth = static_cast<long long>(columns) * cell.width;
  const long long wholeHeight = static_cast<long long>(usableRows) * cell.height;
  if (wholeWidth > kLargestAreaPixels || wholeHeight > kLargestAreaPixels) return room;
  room.known = true;
  room.areaWidth = room.width = static_cast<int>(wholeWidth);
  room.areaHeight = room.height = std::max(static_cast<int>(wholeHeight), 0);
  // A largest image of 0 on either side means the terminal said none. areaWidth and areaHeight
  // keep the full area for centring while width and height shrink to the limit.
  if (largestImage.width > 0 && largestImage.height > 0) {
    room.width = std::min(room.width, largestImage.width);
    room.height = std::min(room.height, largestImage.height);
  }
  return room;
}

std::string sizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::optional<PixelPlacement> pixelPlacementOf(PixelProtocol protocol, int columns, int rows,
                                               CellPixels cell, PixelSize largestImage) {
  const Room room = roomOf(protocol, columns, rows, cell, largestImage);
  if (!room.known) return std::nullopt;
  PixelPlacement placement;
  // Takes the smaller of the two whole quotients, capped at kLargestPixelScale: a 1920x1050 room
  // gives min(3, 2, 8) = 2, a 1280x960 image.
  placement.scale =
      std::min({room.width / kScreenWidth, room.height / kScreenHeight, kLargestPixelScale});
  placement.widthPixels = kScreenWidth * placement.scale;
  placement.heightPixels = kScreenHeight * placement.scale;
  // Scale 0 means the screen is larger than the room. The first shrink that fits both sides wins,
  // and scale goes back to 1: a 600x450 room takes 7/8, a 560x420 image.
  if (placement.scale < 1) {
    placement.scale = 1;
    const PixelShrink* fitting = std::find_if(
        std::begin(kPixelShrinks), std::end(kPixelShrinks), [&](const PixelShrink& shrink) {
          return kScreenWidth * shrink.numerator / shrink.denominator <= room.width &&
                 kScreenHeight * shrink.numerator / shrink.denominator <= room.height;
        });
    if (fitting == std::end(kPixelShrinks)) return std::nullopt;
    placement.shrink = *fitting;
    placement.widthPixels = kScreenWidth * fitting->numerator / fitting->denominator;
    placement.heightPixels = kScreenHeight * fitting->numerator / fitting->denominator;
  }
  placement.cell = cell;
  // Centring uses the whole area rather than the room, so an image cut to the terminal's largest
  // image still centres in the text area.
  int left = (room.areaWidth - placement.widthPixels) / 2;
  int top = (room.areaHeight - placement.heightPixels) / 2;
  // A sixel corner is rounded down to a cell edge, while kitty keeps the remainder as offsets. A
  // left of 100 in 8-pixel cells gives column 13 for both, with offset 0 for sixel (left 96) and
  // offset 4 for kitty.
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

std::string pixelRefusalOf(PixelProtocol protocol, int columns, int rows, CellPixels cell,
                           PixelSize largestImage) {
  // The clauses below are reached only when there is no placement. They test the causes in the
  // order roomOf meets them: unknown cells, an area larger than any screen, the terminal's image
  // limit, then too small an area.
  if (pixelPlacementOf(protocol, columns, rows, cell, largestImage)) return {};
  const bool said = cell.areaWidth > 0 && cell.areaHeight > 0;
  const bool tooLarge = cell.areaWidth > kLargestAreaPixels || cell.areaHeight > kLargestAreaPixels;
  // An oversized area also leaves the cells unknown, so tooLarge sends it on to the oversize
  // clause.
  if (!cell.known() && !tooLarge) {
    return "the terminal did not say how many pixels its cells have; a terminal that tells "
           "its window size in pixels gives pixels";
  }
  const Room room = roomOf(protocol, columns, rows, cell, largestImage);
  if (!room.known) {
    // When the terminal gave no area, the area is rebuilt from the cells times their size.
    const std::string area = said ? sizeText(cell.areaWidth, cell.areaHeight)
                                  : sizeText(columns * cell.width, rows * cell.height) +
                                        " in cells of " + sizeText(cell.width, cell.height);
    return "the terminal says its text area exceeds " + std::to_string(kLargestAreaPixels) +
           " pixels a side (" + area + "), more than any screen";
  }
  const int neededWidth =
      kScreenWidth * kSmallestPixelShrink.numerator / kSmallestPixelShrink.denominator;
  const int neededHeight =
      kScreenHeight * kSmallestPixelShrink.numerator / kSmallestPixelShrink.denominator;
  const std::string needed = sizeText(neededWidth, neededHeight);
  // The room is smaller than the area only where the largest image cut it, so the terminal's limit
  // is named as the cause.
  if (room.width < room.areaWidth || room.height < room.areaHeight) {
    return "the terminal takes images of at most " + sizeText(room.width, room.height) +
           " pixels, less than the " + needed + " the graphics screen needs at least";
  }
  const bool sixel = protocol == PixelProtocol::Sixel;
  const std::string spareRow = sixel ? " (less a row kept free)" : "";
  // The area as the terminal said it, when that is what falls short; else what its whole cells
  // give, which an area cut into cells of whole pixels can.
  const int saidUsableHeight = sixel ? cell.areaHeight - cell.areaHeight / rows : cell.areaHeight;
  const bool saidFallsShort =
      said && (cell.areaWidth < neededWidth || saidUsableHeight < neededHeight);
  // The said area is quoted when it alone falls short. Otherwise the whole-cell area is quoted,
  // which truncation can leave smaller than the said one.
  const std::string has =
      saidFallsShort ? sizeText(cell.areaWidth, cell.areaHeight) + " pixels"
                     : sizeText(room.areaWidth, room.areaHeight) + " pixels" +
                           (said ? " in whole cells of " + sizeText(cell.width, cell.height) : "");
  return "the terminal's " + has + spareRow + " are smaller than the " + needed +
         " the graphics screen needs at least; a larger font or window gives pixels";
}

PixelRect scaledRectOf(const PixelRect& screenPixels, int scale) {
  if (screenPixels.empty()) return {};
  const PixelRect clipped{std::max(screenPixels.left, 0), std::max(screenPixels.top, 0),
                          std::min(screenPixels.right, kScreenWidth - 1),
                          std::min(screenPixels.bottom, kScreenHeight - 1)};
  if (clipped.empty()) return {};
  // Edges are inclusive: screen pixels 10..19 at scale 2 become 20..39. Input that is empty, or
  // lies wholly outside the screen, gives an empty rectangle.
  return {clipped.left * scale, clipped.top * scale, (clipped.right + 1) * scale - 1,
          (clipped.bottom + 1) * scale - 1};
}

}  // namespace keldoran
