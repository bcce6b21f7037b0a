/*
 * Turns Console-style operations into a list of recorded painter calls instead of drawing them,
 * keeping a text cursor (row_, column_), a pending-wrap flag and a foreground colour. Text flows
 * from printText through putCharacter to newLine, which records a scroll only when the cursor is
 * already on the last graphics row. Coordinates and colours are worked out when a call is recorded
 * and captured by value, so a later setColors or cursor move never changes a call already in
 * calls_. readKey alternates between an empty string and "k".
 */
#include "RecordingConsole.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Verify.h"

namespace keldoran::perf {
namespace {

// As the Console rounds: to the nearest pixel, halves to even, far-off values held off the screen.
int pixelCoordinate(double value) {
  // Values are clamped to ±2^28 (268435456) before the cast, so the int conversion cannot
  // overflow. nearbyint in the default rounding mode sends halves to even, so 2.5 becomes 2 and
  // 3.5 becomes 4.
  constexpr double kCoordinateLimit = 1 << 28;
  return static_cast<int>(std::nearbyint(std::clamp(value, -kCoordinateLimit, kCoordinateLimit)));
}

}  // namespace

void RecordingConsole::selectMode(DisplayMode mode) {
  // Only graphics mode is accepted. It records a clear and homes the cursor exactly as clearScreen
  // does.
  verify(mode == DisplayMode::GraphicsMode, "only the graphics screen is recorded");
  calls_.push_back([](Painter& painter) { return painter.clear(); });
  row_ = 1;
  column_ = 1;
  pendingWrap_ = false;
}

void RecordingConsole::clearScreen() {
  calls_.push_back([](Painter& painter) { return painter.clear(); });
  row_ = 1;
  column_ = 1;
  pendingWrap_ = false;
}

void RecordingConsole::setColors(Colour foreground, std::optional<Colour>) {
  // The background argument is ignored. Only the low four bits of the colour number are kept, so
  // colour number 18 gives 2.
  foreground_ = static_cast<std::uint8_t>(colourNumber(foreground) & 15);
}

void RecordingConsole::moveCursor(std::optional<int> row, std::optional<int> column) {
  // An absent row or column keeps its current value. The resulting position must lie in
  // 1..kGraphicsModeRows by 1..kScreenColumns or verify fails. Any move cancels a pending wrap.
  row_ = row.value_or(row_);
  column_ = column.value_or(column_);
  verify(row_ >= 1 && row_ <= kGraphicsModeRows && column_ >= 1 && column_ <= kScreenColumns,
         "the cursor stays on the screen");
  pendingWrap_ = false;
}

void RecordingConsole::newLine() {
  // The cursor goes to column 1 of the next row. On the last row it stays there, and a one-row
  // scroll of rows 1..kGraphicsModeRows is recorded instead.
  pendingWrap_ = false;
  column_ = 1;
  if (row_ < kGraphicsModeRows) {
    ++row_;
  } else {
    calls_.push_back([](Painter& painter) { return painter.scrollTextRows(1, kGraphicsModeRows); });
  }
}

void RecordingConsole::putCharacter(std::uint8_t character) {
  // A character written in the last column sets pendingWrap_ rather than wrapping at once. The new
  // line happens only when the next character arrives, so exactly kScreenColumns characters
  // followed by newLine advance a single row, not two.
  if (pendingWrap_) newLine();
  calls_.push_back(
      [row = row_, column = column_, character, colour = foreground_](Painter& painter) {
        return painter.paintGlyph(row, column, character, colour);
      });
  if (column_ == kScreenColumns) {
    pendingWrap_ = true;
  } else {
    ++column_;
  }
}

void RecordingConsole::printText(std::string_view text, LineEnd lineEnd) {
  // Each char becomes uint8_t first, so bytes above 127 arrive as 128..255 rather than as negative
  // values.
  for (char character : text) putCharacter(static_cast<std::uint8_t>(character));
  if (lineEnd == LineEnd::End) newLine();
}

std::string RecordingConsole::numberText(double value) {
  // Only whole values below 10^15 in magnitude pass. The text is a sign slot (a space, or '-'),
  // then the digits, then a space, so 42 gives " 42 " and -7 gives "-7 ".
  verify(value == std::floor(value) && std::fabs(value) < 1e15, "scores are whole numbers");
  char text[32];
  std::snprintf(text, sizeof text, "%c%.0f ", value < 0 ? '-' : ' ', std::fabs(value));
  return text;
}

void RecordingConsole::printNumber(double value, LineEnd lineEnd) {
  printText(numberText(value), lineEnd);
}

std::string RecordingConsole::readKey() {
  // The counter is incremented before the test, so the first call returns "", the second returns
  // "k", and so on alternately.
  return ++keyReads_ % 2 == 0 ? "k" : "";
}

std::uint8_t RecordingConsole::resolveColour(std::optional<Colour> colour) const {
  // An absent colour falls back to the current foreground. A given colour is masked to four bits,
  // as in setColors.
  return colour ? static_cast<std::uint8_t>(colourNumber(*colour) & 15) : foreground_;
}

void RecordingConsole::drawLine(double x1, double y1, double x2, double y2,
                                std::optional<Colour> colour) {
  calls_.push_back([x1 = pixelCoordinate(x1), y1 = pixelCoordinate(y1), x2 = pixelCoordinate(x2),
                    y2 = pixelCoordinate(y2), c = resolveColour(colour)](Painter& painter) {
    return painter.drawLine(x1, y1, x2, y2, c);
  });
}

void RecordingConsole::drawBox(double x1, double y1, double x2, double y2,
                               std::optional<Colour> colour) {
  calls_.push_back([x1 = pixelCoordinate(x1), y1 = pixelCoordinate(y1), x2 = pixelCoordinate(x2),
                    y2 = pixelCoordinate(y2), c = resolveColour(colour)](Painter& painter) {
    return painter.drawBox(x1, y1, x2, y2, c);
  });
}

void RecordingConsole::fillBox(double x1, double y1, double x2, double y2,
                               std::optional<Colour> colour) {
  calls_.push_back([x1 = pixelCoordinate(x1), y1 = pixelCoordinate(y1), x2 = pixelCoordinate(x2),
                    y2 = pixelCoordinate(y2), c = resolveColour(colour)](Painter& painter) {
    return painter.fillBox(x1, y1, x2, y2, c);
  });
}

void RecordingConsole::floodFill(double x, double y, Colour fillColour,
                                 std::optional<Colour> borderColour) {
  // Without a border colour, the fill colour also serves as the border. Both are masked to four
  // bits.
  const auto fill = static_cast<std::uint8_t>(colourNumber(fillColour) & 15);
  const auto border =
      static_cast<std::uint8_t>(colourNumber(borderColour.value_or(fillColour)) & 15);
  calls_.push_back([x = pixelCoordinate(x), y = pixelCoordinate(y), fill,
                    border](Painter& painter) { return painter.floodFill(x, y, fill, border); });
}

}  // namespace keldoran::perf
