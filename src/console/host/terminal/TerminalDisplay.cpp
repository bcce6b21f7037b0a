/*
 * Draws the emulated screen on a text terminal through a writer that collects escape sequences,
 * then sends each frame's bytes to the sink in one write. shown_ mirrors what each terminal cell
 * shows, so unchanged cells produce no output. In graphics mode, keptPixels_ and keptCells_ mirror
 * the screen's last pixels and cells, so a cell is rendered again only when its pixels or
 * character change. present handles mode switches, full redraws and scrolls before redrawing
 * damaged cells; finish restores the terminal and reports clipping.
 */
#include "console/host/terminal/TerminalDisplay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Verify.h"
#include "console/host/terminal/CellRendition.h"

namespace keldoran {
namespace {

constexpr const char* kEnterAlternateScreen = "\x1b[?1049h\x1b[0m\x1b[2J";
constexpr const char* kLeaveAlternateScreen = "\x1b[?1049l";

CellRect intersect(const CellRect& a, const CellRect& b) {
  if (a.empty() || b.empty()) return {};
  return {std::max(a.firstRow, b.firstRow), std::max(a.firstColumn, b.firstColumn),
          std::min(a.lastRow, b.lastRow), std::min(a.lastColumn, b.lastColumn)};
}

}  // namespace

TerminalDisplay::TerminalDisplay(OutputSink& sink, TerminalSize size, ColourDepth colours)
    : sink_(sink), size_(size), writer_(colours) {
  writer_.setColumns(size_.columns);
}

// Clearing shown_ makes the next present rewrite every cell, and the cursor position is no longer
// trusted.
void TerminalDisplay::resize(TerminalSize size) {
  size_ = size;
  writer_.setColumns(size_.columns);
  writer_.forgetCursor();
  shown_.fill(TerminalCell{});
  redrawAll_ = true;
}

void TerminalDisplay::present(const Screen& screen, const ScreenDamage& damage, TextPosition) {
  writer_.clear();
  const DisplayMode mode = screen.mode();
  const int rows = rowsOf(mode);
  const CellRect all{1, 1, rows, kScreenColumns};

  // forced cells are rendered again whatever their pixels say. A mode switch takes precedence over
  // a full redraw, which takes precedence over a scroll.
  CellRect forced;
  if (mode != mode_) {
    switchMode(mode);
    forced = all;
  } else if (damage.wholeScreen || redrawAll_) {
    forced = all;
  } else if (damage.scrolledRows > 0) {
    forced = scroll(damage, rows);
  }
  redrawAll_ = false;
  noteClipping(mode);

  // The forced pass runs first and updates keptPixels_ and keptCells_, so the damaged pass then
  // skips the cells it already drew.
  redraw(screen, intersect(forced, all), Recompute::Always);
  CellRect damaged = damage.cells;
  // In graphics mode, pixel damage also counts, converted into the cells it touches.
  if (mode == DisplayMode::GraphicsMode) damaged = damaged.united(cellsOf(damage.pixels));
  redraw(screen, intersect(damaged, all), Recompute::IfChanged);

  if (!writer_.bytes().empty()) sink_.write(writer_.bytes());
}

void TerminalDisplay::switchMode(DisplayMode mode) {
  writer_.control(mode == DisplayMode::GraphicsMode ? kEnterAlternateScreen
                                                    : kLeaveAlternateScreen);
  // After switching screens nothing shown can be trusted, so every cell is rewritten.
  shown_.fill(TerminalCell{});
  mode_ = mode;
}

CellRect TerminalDisplay::scroll(const ScreenDamage& damage, int screenRows) {
  const int top = damage.scrollTop;
  const int bottom = damage.scrollBottom;
  verify(top >= 1 && bottom <= screenRows && top <= bottom, "a scrolled region on the screen");
  // A scroll longer than the region clears all of it.
  const int lines = std::min(damage.scrolledRows, bottom - top + 1);

  // The kept pixels and cells move with the screen's scroll, so afterwards only cells that really
  // differ are rendered again. memmove is used because source and destination overlap.
  if (mode_ == DisplayMode::GraphicsMode) {
    const std::size_t rowBytes = static_cast<std::size_t>(kScreenWidth) * kGlyphHeight;
    std::uint8_t* windowPixels = keptPixels_.data() + static_cast<std::size_t>(top - 1) * rowBytes;
    std::memmove(windowPixels, windowPixels + lines * rowBytes,
                 static_cast<std::size_t>(bottom - top + 1 - lines) * rowBytes);
    Cell* windowCells = keptCells_.data() + index(top, 1);
    std::copy(windowCells + lines * kScreenColumns,
              windowCells + (bottom - top + 1) * kScreenColumns, windowCells);
  }

  // Only the rows the terminal has can move there; rows that come from below it are redrawn.
  const int visibleBottom = std::min(bottom, size_.rows);
  // The terminal scrolls only when some visible row survives. The rows this vacates in shown_ are
  // cleared so they get rewritten.
  if (top <= visibleBottom && lines < visibleBottom - top + 1) {
    writer_.scrollUp(top, visibleBottom, lines);
    TerminalCell* window = shown_.data() + index(top, 1);
    std::copy(window + lines * kScreenColumns, window + (visibleBottom - top + 1) * kScreenColumns,
              window);
    std::fill(shown_.data() + index(visibleBottom - lines + 1, 1),
              shown_.data() + index(visibleBottom + 1, 1), TerminalCell{});
  }
  // The rows that scrolled in are returned for a forced redraw. For example, with region 1..25, 3
  // lines and a 20-row terminal, the terminal scrolls rows 1..20 and rows 18..25 are redrawn;
  // visible() drops those past row 20.
  const int firstNew = std::max(top, std::min(bottom, visibleBottom) - lines + 1);
  return {firstNew, 1, bottom, kScreenColumns};
}

void TerminalDisplay::redraw(const Screen& screen, const CellRect& cells, Recompute recompute) {
  if (cells.empty()) return;
  for (int row = cells.firstRow; row <= cells.lastRow; ++row) {
    if (mode_ == DisplayMode::GraphicsMode) {
      redrawGraphicsRow(screen, row, cells.firstColumn, cells.lastColumn, recompute);
      continue;
    }
    for (int column = cells.firstColumn; column <= cells.lastColumn; ++column) {
      if (visible(row, column)) show(row, column, textModeRendition(screen.cell(row, column)));
    }
  }
}

void TerminalDisplay::redrawGraphicsRow(const Screen& screen, int row, int firstColumn,
                                        int lastColumn, Recompute recompute) {
  // Indexed by 1-based column, so slot 0 is unused.
  std::array<std::uint8_t, kScreenColumns + 1> changed{};
  takePixels(screen, row, firstColumn, lastColumn, changed);
  if (recompute == Recompute::Always) changed.fill(1);
  for (int column = firstColumn; column <= lastColumn; ++column) {
    const std::size_t at = index(row, column);
    const Cell& cell = screen.cell(row, column);
    // A cell whose pixels and character are both unchanged keeps its rendition. keptCells_ is
    // updated even for cells outside the visible terminal.
    if (changed[column] == 0 && keptCells_[at] == cell) continue;
    keptCells_[at] = cell;
    if (visible(row, column)) show(row, column, graphicsRendition(screen, row, column));
  }
}

// Writes only cells that differ from what the terminal shows.
void TerminalDisplay::show(int row, int column, const TerminalCell& cell) {
  TerminalCell& shown = shown_[index(row, column)];
  if (shown == cell) return;
  writer_.put(row, column, cell);
  shown = cell;
}

void TerminalDisplay::takePixels(const Screen& screen, int row, int firstColumn, int lastColumn,
                                 std::array<std::uint8_t, kScreenColumns + 1>& changed) {
  static_assert(kGlyphWidth == sizeof(std::uint64_t));
  // Pixel line by pixel line, so memory is read in order; four cells at a time where they agree.
  constexpr int kCellsAtOnce = 4;
  constexpr std::size_t kBytesAtOnce = kCellsAtOnce * kGlyphWidth;
  for (int line = 0; line < kGlyphHeight; ++line) {
    const int y = (row - 1) * kGlyphHeight + line;
    const std::uint8_t* now = screen.pixels().row(y);
    std::uint8_t* kept = keptPixels_.data() + static_cast<std::size_t>(y) * kScreenWidth;
    for (int column = firstColumn; column <= lastColumn;) {
      // Four cells (32 bytes) are compared at once when all four lie in range; otherwise one
      // cell's 8 bytes are compared as one 64-bit word.
      const int x = (column - 1) * kGlyphWidth;
      if (column + kCellsAtOnce - 1 <= lastColumn &&
          std::memcmp(now + x, kept + x, kBytesAtOnce) == 0) {
        column += kCellsAtOnce;
        continue;
      }
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      std::memcpy(&a, now + x, sizeof a);
      std::memcpy(&b, kept + x, sizeof b);
      // Only the changed cell's kept copy is updated, and changed marks that cell for rendering.
      if (a != b) {
        changed[column] = 1;
        std::memcpy(kept + x, &a, sizeof a);
      }
      ++column;
    }
  }
}

// Remembers the tallest screen that did not fit and the terminal size at that time; a shorter
// screen later does not replace it.
void TerminalDisplay::noteClipping(DisplayMode mode) {
  const int rows = rowsOf(mode);
  if (size_.columns >= kScreenColumns && size_.rows >= rows) return;
  if (rows < clippedScreenRows_) return;
  clippedScreenRows_ = rows;
  clippedTerminal_ = size_;
}

std::string TerminalDisplay::clippingNotice() const {
  return "keldoran: the terminal (" + std::to_string(clippedTerminal_.columns) + "x" +
         std::to_string(clippedTerminal_.rows) + ") is smaller than the " +
         std::to_string(kScreenColumns) + "x" + std::to_string(clippedScreenRows_) +
         " screen; parts were not shown.";
}

// Leaves graphics mode, puts the cursor inside both the terminal and the text screen, and appends
// the clipping notice when clippedScreenRows_ was ever set. All of it goes out in one write.
void TerminalDisplay::finish(const Screen&, const Screen&, TextPosition cursor) {
  writer_.clear();
  if (mode_ == DisplayMode::GraphicsMode) {
    writer_.control(kLeaveAlternateScreen);
    mode_ = DisplayMode::TextMode;
  }
  writer_.control("\x1b[r\x1b[0m");
  // The row is clamped to the smaller of the terminal's rows and the text screen's rows.
  writer_.moveTo(std::clamp(cursor.row, 1, std::min(size_.rows, kTextModeRows)),
                 std::clamp(cursor.column, 1, size_.columns));
  // The shell's prompt starts a line of its own.
  if (cursor.column > 1) writer_.control("\r\n");
  writer_.control("\x1b[?7h\x1b[?25h");
  if (clippedScreenRows_ > 0) writer_.control(clippingNotice() + "\r\n");
  sink_.write(writer_.bytes());
}

}  // namespace keldoran
