#pragma once

#include <cstdint>
#include <vector>

#include "screen/CellSpans.h"
#include "screen/Framebuffer.h"
#include "screen/Geometry.h"

namespace keldoran {

// Draws into a framebuffer and says where: every operation returns the rectangle bounding the
// pixels whose colour changed, empty when none did, and changedCells() names the text cells under
// them row by row. Coordinates may be any int: only the pixels that fall on the screen are drawn.
// Colours are palette indices 0 to 15.
class Painter {
 public:
  explicit Painter(Framebuffer& framebuffer) : framebuffer_(framebuffer) {}

  // The straight line between the two points, both end points included.
  PixelRect drawLine(int x1, int y1, int x2, int y2, std::uint8_t colour);

  // The four edges of the rectangle with the two points as opposite corners.
  PixelRect drawBox(int x1, int y1, int x2, int y2, std::uint8_t colour);

  // Every pixel of the rectangle with the two points as opposite corners, edges included.
  PixelRect fillBox(int x1, int y1, int x2, int y2, std::uint8_t colour);

  // Span fill of the region around the seed that only pixels of borderColour stop.
  PixelRect floodFill(int x, int y, std::uint8_t fillColour, std::uint8_t borderColour);

  // Outline of a circle as a closed chain of side- or corner-touching pixels; radius 0 is the
  // centre pixel and a negative radius draws nothing.
  PixelRect drawCircle(int x, int y, int radius, std::uint8_t colour);

  // Fills the 8x16 cell of a text row (1-30) and column (1-80): glyph pixels in colour, the rest 0.
  PixelRect paintGlyph(int row, int column, std::uint8_t character, std::uint8_t colour);

  // Moves text rows topRow+1..bottomRow up by one text row and blanks bottomRow to colour 0.
  PixelRect scrollTextRows(int topRow, int bottomRow);

  // Sets every pixel of the screen to one colour.
  PixelRect clear(std::uint8_t colour = 0);

  // The cells of the pixels the last operation changed, row by row; may name a few more.
  const CellSpans& changedCells() const { return changedCells_; }

 private:
  struct PendingRow {
    int y = 0;
    int left = 0;
    int right = 0;
    int direction = 0;  // +1 down, -1 up: where a changed run goes on
  };

  Framebuffer& framebuffer_;
  CellSpans changedCells_;
  std::vector<PendingRow> pending_;  // flood-fill work list, kept to reuse its storage
};

}  // namespace keldoran
