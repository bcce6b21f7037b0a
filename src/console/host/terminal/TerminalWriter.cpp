/*
 * Turns cells, moves, colours and scrolls into one string of escape sequences for a frame, and
 * tracks the terminal's cursor and colours so each call appends only what changes. A row of 0
 * marks the cursor as unknown, and kAnyColour marks a colour as unknown. put, moveTo and
 * setColours compare against this state, while scrollUp and control reset it after sequences whose
 * effect is not tracked.
 */
#include "console/host/terminal/TerminalWriter.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include "base/Verify.h"
#include "console/Cp437.h"
#include "console/Palette.h"

namespace keldoran {
namespace {

// ANSI colour number of each palette index 0-7 (the palette counts blue first, ANSI red first).
constexpr std::array<int, 8> kAnsiOfPalette = {0, 4, 2, 6, 1, 5, 3, 7};

bool isControl(char32_t glyph) {
  // C0 controls, DEL and the C1 range 0x80-0x9F.
  return glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0);
}

}  // namespace

void TerminalWriter::appendNumber(int value) {
  std::array<char, 12> digits{};
  auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  verify(error == std::errc{}, "an int fits twelve digits");
  bytes_.append(digits.data(), end);
}

void TerminalWriter::put(int row, int column, const TerminalCell& cell) {
  // A control character here would let screen content drive the terminal.
  verify(cell.known() && !isControl(cell.glyph), "a known, printable cell");
  moveTo(row, column);
  setColours(cell.foreground, cell.background);
  appendUtf8(bytes_, cell.glyph);
  // After a glyph in the last column the cursor's place is not tracked, so the position is
  // forgotten; anywhere else the cursor sits one column to the right.
  column_ = column < columns_ ? column + 1 : 0;
  if (column_ == 0) row_ = 0;
}

void TerminalWriter::moveTo(int row, int column) {
  if (row == row_ && column == column_) return;
  bytes_ += "\x1b[";
  // On the same row the shorter column-only move is used: going to column 10 of row 3 from row 3
  // sends ESC[10G, while going to row 4, column 1 sends ESC[4;1H. An unknown row of 0 never
  // matches a 1-based row.
  if (row == row_) {
    appendNumber(column);
    bytes_ += 'G';
  } else {
    appendNumber(row);
    bytes_ += ';';
    appendNumber(column);
    bytes_ += 'H';
  }
  row_ = row;
  column_ = column;
}

void TerminalWriter::appendColour(std::uint8_t colour, int ansiBase, int brightBase,
                                  int trueColourSelector) {
  if (depth_ == ColourDepth::TrueColour) {
    const Rgb& rgb = kPalette[colour & 0x0F];
    appendNumber(trueColourSelector);
    bytes_ += ";2;";
    appendNumber(rgb.red);
    bytes_ += ';';
    appendNumber(rgb.green);
    bytes_ += ';';
    appendNumber(rgb.blue);
  } else {
    // Bit 3 picks the bright range: colour 12 is bright, and its low bits 4 map to ANSI 1, giving
    // 91 as a foreground.
    const int base = (colour & 0x08) != 0 ? brightBase : ansiBase;
    appendNumber(base + kAnsiOfPalette[colour & 0x07]);
  }
}

void TerminalWriter::setColours(std::uint8_t foreground, std::uint8_t background) {
  const bool newForeground = foreground != kAnyColour && foreground != foreground_;
  const bool newBackground = background != kAnyColour && background != background_;
  if (!newForeground && !newBackground) return;
  bytes_ += "\x1b[";
  if (newForeground) {
    appendColour(foreground, 30, 90, 38);
    foreground_ = foreground;
  }
  if (newBackground) {
    if (newForeground) bytes_ += ';';
    appendColour(background, 40, 100, 48);
    background_ = background;
  }
  bytes_ += 'm';
}

void TerminalWriter::scrollUp(int top, int bottom, int lines) {
  bytes_ += "\x1b[";
  appendNumber(top);
  bytes_ += ';';
  appendNumber(bottom);
  bytes_ += "r\x1b[";
  appendNumber(lines);
  bytes_ += "S\x1b[r";
  forgetCursor();  // setting the region homes the cursor
}

void TerminalWriter::control(std::string_view sequence) {
  bytes_ += sequence;
  forgetCursor();
  forgetColours();
}

}  // namespace keldoran
