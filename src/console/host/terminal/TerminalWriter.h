#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/host/terminal/TerminalCell.h"

namespace keldoran {

enum class ColourDepth { Ansi16, TrueColour };

// Builds the bytes of one frame for a terminal with autowrap off, remembering where its cursor
// and colours stand so that no move and no colour code is sent that would change nothing.
class TerminalWriter {
 public:
  explicit TerminalWriter(ColourDepth depth) : depth_(depth) {}

  void setColumns(int columns) { columns_ = columns; }
  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

  // Writes one known cell at a 1-based position inside the terminal.
  void put(int row, int column, const TerminalCell& cell);
  void moveTo(int row, int column);
  void setColours(std::uint8_t foreground, std::uint8_t background);

  // Moves rows top..bottom up by `lines` with a scroll region, which it resets afterwards.
  void scrollUp(int top, int bottom, int lines);

  // Appends a sequence after which the terminal's cursor and colours are no longer known.
  void control(std::string_view sequence);
  void forgetCursor() { row_ = 0; }
  void forgetColours() { foreground_ = background_ = kAnyColour; }

 private:
  void appendNumber(int value);
  void appendColour(std::uint8_t colour, int ansiBase, int brightBase, int trueColourSelector);

  ColourDepth depth_;
  int columns_ = 80;
  int row_ = 0;  // 0: cursor position unknown
  int column_ = 0;
  std::uint8_t foreground_ = kAnyColour;  // kAnyColour: not known
  std::uint8_t background_ = kAnyColour;
  std::string bytes_;
};

}  // namespace keldoran
