#pragma once

#include <array>
#include <vector>

#include "host/terminal/TerminalCell.h"
#include "screen/Geometry.h"
#include "screen/Screen.h"

namespace keldoran {

// One terminal row: a whole screen row, or two graphics-only screen rows merged, the upper one
// in the upper half of each cell.
struct FoldedRow {
  int upper = 0;
  int lower = 0;  // 0: `upper` shows whole
  bool operator==(const FoldedRow&) const = default;
};

// Which terminal row shows each screen row of a screen taller than the terminal.
struct RowFold {
  std::array<int, kGraphicsModeRows + 1> terminalRowOf{};  // by screen row; 0: not shown
  std::vector<FoldedRow> rows;                             // by terminal row, from the top

  bool operator==(const RowFold&) const = default;
};

// What folding needs to know of each screen row (index 1..rows).
struct RowKinds {
  std::array<bool, kGraphicsModeRows + 1> carriesText{};
  std::array<int, kGraphicsModeRows + 1> detail{};  // cells of more than one colour
};

// One screen row per terminal row, as long as the terminal has the rows.
RowFold unfolded(int screenRows);

// Fits `screenRows` into `terminalRows`: rows carrying text always stay whole; first adjacent
// graphics-only rows merge in pairs, then the graphics-only rows with the least detail are left
// out. When the text rows alone do not fit, the rows below the terminal are not shown.
RowFold foldRows(const RowKinds& kinds, int screenRows, int terminalRows);

using RowFlags = std::array<bool, kGraphicsModeRows + 1>;

// Rows of the graphics screen with printed characters on them.
RowFlags textRowsOf(const Screen& screen);
// How many cells of each row without text hold more than one colour.
std::array<int, kGraphicsModeRows + 1> detailOfRows(const Screen& screen, const RowFlags& text);

// A cell of two merged rows: each row's cell as one colour, keeping lines that cross it, by the
// rule of twoHalvesRendition.
TerminalCell mergedRendition(const Screen& screen, const FoldedRow& rows, int column);

}  // namespace keldoran
