/*
 * Keeps the screen's text grid: the current colours, the cursor with its deferred wrap, and a
 * window of rows that printing scrolls within. Each change writes cells, and on the graphics
 * screen also glyph pixels through a Painter. It then records what changed in damage_, so that
 * present sends only that. printText funnels every byte through putCharacter, while newLine and
 * scrollWindow keep the cursor inside the window; numberText builds the standard number form that
 * printNumber prints.
 */
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/VisibleText.h"
#include "console/Console.h"
#include "console/graphics/Painter.h"

namespace keldoran {

void Console::selectMode(DisplayMode mode) {
  // Saved when the text screen follows, never between two graphics screens of a timed test:
  // the later picture would replace it anyway.
  if (screen_.mode() == DisplayMode::GraphicsMode && mode == DisplayMode::TextMode) {
    saveScreenshot();
  }
  // The graphics screen starts with background 0 whatever background_ holds; the window, cursor
  // and wrap go back to the whole new screen, and every cell is marked for redrawing.
  screen_.reset(mode, static_cast<std::uint8_t>(foreground_),
                static_cast<std::uint8_t>(mode == DisplayMode::TextMode ? background_ : 0));
  windowTop_ = 1;
  windowBottom_ = rowsOf(mode);
  cursor_ = {1, 1};
  pendingWrap_ = false;
  damage_ = {};
  damage_.wholeScreen = true;
  present();
}

void Console::setColors(Colour foreground, std::optional<Colour> background) {
  // A colour computed out of range is the old illegal function call.
  if (colourNumber(foreground) >= kColourCount) fail(ErrorCode::IllegalFunctionCall);
  // Both colours are checked before either is stored, so a refused call leaves the old colours
  // standing.
  if (background && colourNumber(*background) >= kColourCount) {
    fail(ErrorCode::IllegalFunctionCall);
  }
  foreground_ = colourNumber(foreground);
  // Only the low three bits of the background stay: 9 becomes 1.
  if (background) background_ = colourNumber(*background) & 7;
}

void Console::moveCursor(std::optional<int> row, std::optional<int> column) {
  const int newRow = row.value_or(cursor_.row);
  const int newColumn = column.value_or(cursor_.column);
  // Besides the window's rows, the screen's last row is allowed even outside the window; an
  // omitted row or column keeps the cursor's own.
  const bool rowAllowed =
      (newRow >= windowTop_ && newRow <= windowBottom_) || newRow == screen_.rows();
  if (!rowAllowed || newColumn < 1 || newColumn > kScreenColumns) {
    fail(ErrorCode::IllegalFunctionCall);
  }
  cursor_ = {newRow, newColumn};
  pendingWrap_ = false;
}

void Console::setTextWindow(int top, int bottom) {
  if (top < 1 || top > bottom || bottom > screen_.rows()) fail(ErrorCode::IllegalFunctionCall);
  windowTop_ = top;
  windowBottom_ = bottom;
  cursor_ = {top, 1};
  pendingWrap_ = false;
}

void Console::blankRows(int top, int bottom) {
  const bool text = screen_.mode() == DisplayMode::TextMode;
  // In graphics mode blank cells take background 0, as putCharacter writes them there.
  const Cell blank{' ', static_cast<std::uint8_t>(foreground_),
                   static_cast<std::uint8_t>(text ? background_ : 0), text};
  for (int row = top; row <= bottom; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) screen_.cell(row, column) = blank;
  }
  damage_.cells = damage_.cells.united(CellRect{top, 1, bottom, kScreenColumns});
}

void Console::clearScreen() {
  if (screen_.mode() == DisplayMode::TextMode) {
    blankRows(windowTop_, windowBottom_);
  } else {
    // In graphics mode the window is ignored: every text row and every pixel are cleared.
    blankRows(1, kGraphicsModeRows);
    markPixels(Painter(screen_.pixels()).clear());
  }
  cursor_ = {windowTop_, 1};
  pendingWrap_ = false;
  present();
}

void Console::scrollWindow() {
  for (int row = windowTop_; row < windowBottom_; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      screen_.cell(row, column) = screen_.cell(row + 1, column);
    }
  }
  if (screen_.mode() == DisplayMode::GraphicsMode) {
    // In graphics mode the glyphs are painted into the pixels, so the pixels of the window's rows
    // move with the cells.
    Painter(screen_.pixels()).scrollTextRows(windowTop_, windowBottom_);
    markPixels(pixelsOf(CellRect{windowTop_, 1, windowBottom_, kScreenColumns}));
  }
  blankRows(windowBottom_, windowBottom_);
  damage_.scrolledRows += 1;
  damage_.scrollTop = windowTop_;
  damage_.scrollBottom = windowBottom_;
  // What moved is redrawn from the screen; a display only re-sends what really differs.
  damage_.cells = damage_.cells.united(CellRect{windowTop_, 1, windowBottom_, kScreenColumns});
}

void Console::newLine() {
  pendingWrap_ = false;
  cursor_.column = 1;
  // At or below the window's bottom the window scrolls, and the cursor stays on its last row.
  if (cursor_.row >= windowBottom_) {
    scrollWindow();
    cursor_.row = windowBottom_;
  } else {
    ++cursor_.row;
  }
}

void Console::putCharacter(std::uint8_t character) {
  if (pendingWrap_) newLine();
  Cell& cell = screen_.cell(cursor_.row, cursor_.column);
  if (screen_.mode() == DisplayMode::TextMode) {
    cell = {character, static_cast<std::uint8_t>(foreground_),
            static_cast<std::uint8_t>(background_), true};
  } else {
    cell = {character, static_cast<std::uint8_t>(foreground_), 0, true};
    markPixels(Painter(screen_.pixels())
                   .paintGlyph(cursor_.row, cursor_.column, character,
                               static_cast<std::uint8_t>(foreground_)));
  }
  markCell(cursor_.row, cursor_.column);
  // Writing the last column leaves the cursor there with a wrap pending, and only the next
  // character moves it down; so a full line followed by LineEnd::End gives one new line, not two.
  if (cursor_.column == kScreenColumns) {
    pendingWrap_ = true;
  } else {
    ++cursor_.column;
  }
}

void Console::notice(std::string_view line) {
  // Notices name paths and settings from outside: no byte of theirs drives the terminal.
  host_.display.notice(visibleText(line));
}

void Console::printText(std::string_view text, LineEnd lineEnd) {
  for (char character : text) putCharacter(static_cast<std::uint8_t>(character));
  if (lineEnd == LineEnd::End) newLine();
  // The screen is presented once per call, after all the characters.
  present();
}

std::string Console::numberText(double value) {
  // The sign is a blank for zero, even negative zero: -0.0 gives " 0 " and -42 gives "-42 ".
  std::string text(1, std::signbit(value) && value != 0 ? '-' : ' ');
  const double magnitude = std::fabs(value);
  char digits[64];
  // Whole numbers below 1e15 print without a fraction; 3.5 instead goes through the shortest float
  // form and gives " 3.5 ".
  if (magnitude == std::floor(magnitude) && magnitude < 1e15) {
    std::snprintf(digits, sizeof digits, "%.0f", magnitude);
  } else {
    // Fractions and huge values never reach the screen; show them in the shortest exact form.
    const auto result =
        std::to_chars(digits, digits + sizeof digits - 1, static_cast<float>(magnitude));
    *result.ptr = '\0';
  }
  text += digits;
  text += ' ';
  return text;
}

void Console::printNumber(double value, LineEnd lineEnd) {
  printText(numberText(value), lineEnd);
}

void Console::printFixed(double value, LineEnd lineEnd) {
  char text[64];
  // Seven wide with two decimals, right-aligned: 3.14159 prints as "   3.14".
  std::snprintf(text, sizeof text, "%7.2f", value);
  printText(text, lineEnd);
}

}  // namespace keldoran
