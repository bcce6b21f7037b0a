#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/TerminalCell.h"

namespace keldoran {

enum class ColourDepth {
  Ansi16,   // the 16 ANSI colours; brown is the terminal's colour 3, brown on old consoles
  Ansi256,  // the 16 ANSI colours, but brown, which their colour 3 is not, from the 256-colour cube
  TrueColour,  // the palette's exact colours
};

// Builds the bytes a terminal with autowrap off is sent, and keeps the one record of what the
// terminal shows: where its cursor and colours stand and what each cell of the top-left 80x30
// shows. So no move and no colour code is sent that would change nothing, each move takes the
// fewest bytes, and a display asks it whether a cell already shows what it would write.
class TerminalWriter {
 public:
  explicit TerminalWriter(ColourDepth depth);

  // The terminal's width; what it showed is no longer known.
  void setColumns(int columns);
  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

  // What the cell at a 1-based position within the top-left 80x30 shows; not known() when the
  // writer did not put it there or it was lost since.
  const TerminalCell& shown(int row, int column) const;

  // Writes one known cell at a 1-based position inside the terminal.
  void put(int row, int column, const TerminalCell& cell);
  void moveTo(int row, int column);
  void setColours(std::uint8_t foreground, std::uint8_t background);

  // Moves rows top..bottom up by `lines` with a scroll region, which it resets afterwards; the
  // rows that come in are blanks of a colour not known.
  void scrollUp(int top, int bottom, int lines);
  // Erases a row from `column` to its end in the terminal's own colours, which the writer does not
  // know: what those cells show is no longer known.
  void eraseRowFrom(int row, int column);

  // Appends a sequence after which the terminal's cursor, colours and content are not known.
  void control(std::string_view sequence);
  // Appends a sequence that changes no cell (a mode, the colours, the scroll region): the cursor
  // and colours are not known after it, what each cell shows still is.
  void setting(std::string_view sequence);
  void forgetCursor() { row_ = 0; }
  void forgetColours() { foreground_ = background_ = kAnyColour; }
  void forgetContent() { shown_.fill(TerminalCell{}); }

  // The cells whose content the writer records: the largest screen's.
  static constexpr int kRememberedRows = 30;
  static constexpr int kRememberedColumns = 80;

 private:
  // A way to move the cursor within one row.
  enum class Step { None, Absolute, Forward, Back, Backspaces, Rewrite, ReturnRewrite };
  struct Move {
    Step step = Step::None;
    int bytes = 0;
  };

  void appendNumber(int value);
  // The parameters that select a palette colour; worked out once for every sequence.
  std::string colourParameters(std::uint8_t colour, int ansiBase, int brightBase,
                               int extendedSelector) const;
  // The cheapest way along a row from column `from` to `to`.
  Move alongRow(int row, int from, int to) const;
  void appendAlongRow(const Move& move, int row, int from, int to);
  void appendSequence(int count, char final);
  // Bytes that rewrite columns first..last of a row as they stand, or a large number if unknown.
  int rewriteBytes(int row, int first, int last) const;
  const TerminalCell* remembered(int row, int column) const;

  ColourDepth depth_;
  int columns_ = 80;
  int row_ = 0;  // 0: cursor position unknown
  int column_ = 0;
  std::uint8_t foreground_ = kAnyColour;  // kAnyColour: not known
  std::uint8_t background_ = kAnyColour;
  std::string bytes_;
  // Whole colour sequences, by foreground and background each plus one, 0 for one left unchanged.
  std::array<std::array<std::string, 17>, 17> colourSequences_;
  std::array<TerminalCell, kRememberedRows * kRememberedColumns> shown_{};
};

}  // namespace keldoran
