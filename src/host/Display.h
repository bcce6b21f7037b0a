#pragma once

#include <string_view>

#include "screen/CellSpans.h"
#include "screen/Geometry.h"
#include "screen/Screen.h"

namespace keldoran {

// 1-based text position of the cursor.
struct TextPosition {
  int row = 1;
  int column = 1;
  bool operator==(const TextPosition&) const = default;
};

// What one operation changed. A display applies the scroll to what it keeps first, then redraws
// the cells and pixels named here from the screen.
struct ScreenDamage {
  bool wholeScreen = false;  // mode switch: everything is new
  int scrolledRows = 0;      // times the rows scrollTop..scrollBottom moved up by one row
  int scrollTop = 1;
  int scrollBottom = 0;
  CellRect cells;    // text cells written (text mode, or printed text in the graphics mode)
  PixelRect pixels;  // graphics pixels changed
  // The cells of those pixels row by row, within the cells of `pixels`; empty: all of those.
  CellSpans pixelCells;

  bool empty() const {
    return !wholeScreen && scrolledRows == 0 && cells.empty() && pixels.empty();
  }
};

// Shows the Console's screen on one host device. It is told what each operation changed and
// brings the device up to date; how (cells, pixels, a window's texture, text when the program
// ends) and how long it holds a change within one refresh of the device is its own affair. It
// reads the screen and never changes it or the program's course.
class Display {
 public:
  virtual ~Display() = default;

  // Takes in the changes of the last operation; the cursor is where the next character will go.
  // A display may hold them back, up to one refresh of its device, to send with later ones.
  virtual void present(const Screen& screen, const ScreenDamage& damage, TextPosition cursor) = 0;

  // Shows the screen anew where the host lost what it showed (the terminal changed size, or was
  // given back for a stop and taken again); does nothing otherwise. Called while the program waits.
  virtual void refresh(const Screen& screen, TextPosition cursor) {
    (void)screen;
    (void)cursor;
  }

  // Shows at once whatever the display held back to send in bigger pieces. Called before the
  // program waits or works on the drive, and before a test takes its time.
  virtual void showHeldBack(const Screen& /*screen*/) {}

  // The program ends: `finalScreen` is what stood when it decided to end, `screen` what stands now.
  virtual void finish(const Screen& finalScreen, const Screen& screen, TextPosition cursor) = 0;

  // A line for the user beside the screens (the program waits for something); a display that
  // cannot show it without disturbing a screen drops it.
  virtual void notice(std::string_view /*line*/) {}
};

}  // namespace keldoran
