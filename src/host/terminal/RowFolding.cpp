/*
 * Fits more screen rows than the terminal has into its rows. foldRows first merges adjacent pairs
 * of text-free rows, cheapest first by their count of many-coloured cells. It then hides whole
 * text-free units of least detail until the screen fits. textRowsOf and detailOfRows give it its
 * flags and counts, and mergedRendition draws one terminal cell from the two screen cells a merged
 * row stacks.
 */
#include "host/terminal/RowFolding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "host/terminal/CellRendition.h"

namespace keldoran {
namespace {

// A unit of the folded screen: a run of one or two screen rows that share a terminal row.
struct Unit {
  FoldedRow rows;
  bool graphicsOnly = false;
  // The count of many-coloured cells, summed over both rows once merged.
  int detail = 0;
  // Cleared when the unit is dropped to save a row.
  bool shown = true;
};

bool isBlankCharacter(std::uint8_t character) {
  return character == ' ' || character == 0 || character == 0xFF;
}

bool cellIsOneColour(const Screen& screen, int row, int column) {
  const int left = (column - 1) * kGlyphWidth;
  const int top = (row - 1) * kGlyphHeight;
  std::uint64_t first = 0;
  // Eight bytes, one per pixel, are read for each line of the cell, as one 64-bit word.
  std::memcpy(&first, screen.pixels().row(top) + left, sizeof first);
  // Multiplying by 0x0101010101010101 spreads the lowest byte across all eight, so colour 3 gives
  // 0x0303030303030303; any other pixel in the line breaks the equality.
  if (first != 0x0101010101010101ULL * (first & 0xFF)) return false;
  for (int line = 1; line < kGlyphHeight; ++line) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, screen.pixels().row(top + line) + left, sizeof eight);
    if (eight != first) return false;
  }
  return true;
}

// What a whole cell holds: what half a merged terminal cell shows.
HalfColours cellColours(const Screen& screen, int row, int column) {
  std::array<std::uint64_t, kGlyphHeight> lines;  // every element is read in just below
  const int left = (column - 1) * kGlyphWidth;
  const int top = (row - 1) * kGlyphHeight;
  for (int line = 0; line < kGlyphHeight; ++line) {
    std::memcpy(&lines[line], screen.pixels().row(top + line) + left, sizeof lines[line]);
  }
  return halfColoursOf(lines.data(), kGlyphHeight);
}

}  // namespace

RowFold unfolded(int screenRows) {
  RowFold fold;
  for (int row = 1; row <= screenRows; ++row) {
    fold.terminalRowOf[row] = row;
    // A lower of 0 marks a unit of one row.
    fold.rows.push_back({row, 0});
  }
  return fold;
}

RowFold foldRows(const RowKinds& kinds, int screenRows, int terminalRows) {
  if (terminalRows >= screenRows) return unfolded(screenRows);
  // Each merge or drop saves one terminal row: 30 screen rows on 25 terminal rows need 5.
  int savesNeeded = screenRows - terminalRows;

  // Pairs of graphics-only rows, taken from the top of each run, cheapest merges first.
  std::vector<Unit> units;
  for (int row = 1; row <= screenRows; ++row) {
    const bool graphicsOnly = !kinds.carriesText[row];
    units.push_back({{row, 0}, graphicsOnly, kinds.detail[row]});
  }
  std::vector<std::size_t> pairStarts;
  // Pairs are taken greedily from the top and never overlap: four text-free rows in a row give
  // rows 1-2 and 3-4, three give only 1-2.
  for (std::size_t at = 0; at + 1 < units.size(); ++at) {
    if (units[at].graphicsOnly && units[at + 1].graphicsOnly) {
      pairStarts.push_back(at);
      ++at;
    }
  }
  // The stable sort keeps pairs of equal detail in screen order, so the upper one merges first.
  std::stable_sort(pairStarts.begin(), pairStarts.end(), [&units](std::size_t a, std::size_t b) {
    return units[a].detail + units[a + 1].detail < units[b].detail + units[b + 1].detail;
  });
  std::vector<bool> mergedWithNext(units.size(), false);
  for (std::size_t at : pairStarts) {
    if (savesNeeded == 0) break;
    mergedWithNext[at] = true;
    --savesNeeded;
  }
  std::vector<Unit> merged;
  for (std::size_t at = 0; at < units.size(); ++at) {
    Unit unit = units[at];
    if (mergedWithNext[at]) {
      // The merged unit takes the next row as its lower half and its detail, so the dropping below
      // weighs both rows.
      unit.rows.lower = units[at + 1].rows.upper;
      unit.detail += units[at + 1].detail;
      ++at;
    }
    merged.push_back(unit);
  }

  // Then whole graphics-only units with the least detail, the lowest on the screen first.
  std::vector<std::size_t> droppable;
  for (std::size_t at = 0; at < merged.size(); ++at) {
    if (merged[at].graphicsOnly) droppable.push_back(at);
  }
  // Least detail goes first; on a tie the larger index does, so units lower on the screen are
  // hidden first.
  std::stable_sort(droppable.begin(), droppable.end(), [&merged](std::size_t a, std::size_t b) {
    if (merged[a].detail != merged[b].detail) return merged[a].detail < merged[b].detail;
    return a > b;
  });
  for (std::size_t at : droppable) {
    if (savesNeeded == 0) break;
    merged[at].shown = false;
    --savesNeeded;
  }

  RowFold fold;
  for (const Unit& unit : merged) {
    // The size check caps the fold at terminalRows even when merges and drops could not save
    // enough, as when text rows alone outnumber the terminal's rows. Units past the cap get no
    // terminal row here.
    if (!unit.shown || static_cast<int>(fold.rows.size()) >= terminalRows) continue;
    fold.rows.push_back(unit.rows);
    const int terminalRow = static_cast<int>(fold.rows.size());
    fold.terminalRowOf[unit.rows.upper] = terminalRow;
    // Both rows of a merged unit map to the same terminal row.
    if (unit.rows.lower != 0) fold.terminalRowOf[unit.rows.lower] = terminalRow;
  }
  return fold;
}

RowFlags textRowsOf(const Screen& screen) {
  RowFlags text{};
  for (int row = 1; row <= screen.rows(); ++row) {
    // The loop stops at the first cell that holds text with a character that is not blank.
    for (int column = 1; column <= kScreenColumns && !text[row]; ++column) {
      const Cell& cell = screen.cell(row, column);
      text[row] = cell.holdsText && !isBlankCharacter(cell.character);
    }
  }
  return text;
}

std::array<int, kGraphicsModeRows + 1> detailOfRows(const Screen& screen, const RowFlags& text) {
  std::array<int, kGraphicsModeRows + 1> detail{};
  for (int row = 1; row <= screen.rows(); ++row) {
    // Text rows keep a detail of 0; foldRows never merges or drops them.
    if (text[row]) continue;
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!cellIsOneColour(screen, row, column)) ++detail[row];
    }
  }
  return detail;
}

// Meant for a merged unit: rows.lower must name a screen row, since cellColours reads its pixels.
TerminalCell mergedRendition(const Screen& screen, const FoldedRow& rows, int column) {
  // A line across a whole cell is worth showing, as a line across half a half-cell is unfolded.
  return twoHalvesRendition(cellColours(screen, rows.upper, column),
                            cellColours(screen, rows.lower, column), kGlyphWidth);
}

}  // namespace keldoran
