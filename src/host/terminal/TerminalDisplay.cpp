#include "host/terminal/TerminalDisplay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/Verify.h"
#include "host/terminal/CellRendition.h"
#include "host/terminal/TerminalSequences.h"

namespace keldoran {
namespace {

bool isBlankCharacter(std::uint8_t character) {
  return character == ' ' || character == 0 || character == 0xFF;
}

CellRect intersect(const CellRect& a, const CellRect& b) {
  if (a.empty() || b.empty()) return {};
  return {std::max(a.firstRow, b.firstRow), std::max(a.firstColumn, b.firstColumn),
          std::min(a.lastRow, b.lastRow), std::min(a.lastColumn, b.lastColumn)};
}

}  // namespace

TerminalDisplay::TerminalDisplay(OutputSink& sink, TerminalSize size, ColourDepth colours,
                                 std::function<HeldFrames::Clock::time_point()> now)
    : sink_(sink), size_(size), writer_(colours), held_(std::move(now)) {
  writer_.setColumns(size_.columns);
}

void TerminalDisplay::usePixels(PixelProtocol protocol, CellPixels cell, PixelSize largestImage) {
  pixelProtocol_ = protocol;
  cellPixels_ = cell;
  largestImage_ = largestImage;
  placePixels();
}

void TerminalDisplay::resizeCells(CellPixels cell) {
  if (cell.known()) cellPixels_ = cell;
}

void TerminalDisplay::placePixels() {
  std::optional<PixelPlacement> placement;
  if (pixelProtocol_) {
    placement =
        pixelPlacementOf(*pixelProtocol_, size_.columns, size_.rows, cellPixels_, largestImage_);
  }
  if (pixels_ && (!placement || pixels_->placement() != *placement)) {
    // The old image goes, and what it covered with it, before the screen is drawn anew.
    if (mode_ == DisplayMode::GraphicsMode) {
      held_.holdBytes(pixels_->remove());
      held_.holdBytes(terminal::kEraseScreen);
    }
    pixels_.reset();
  }
  if (placement && !pixels_) pixels_.emplace(*pixelProtocol_, *placement);
}

void TerminalDisplay::resize(TerminalSize size) {
  size_ = size;
  placePixels();
  writer_.setColumns(size_.columns);
  writer_.forgetCursor();
  held_.forgetPixels();  // everything is drawn again
  redrawAll_ = true;
}

void TerminalDisplay::keepEarlierLines(TextPosition cursor) {
  earlierLinesEnd_ = cursor;
}

bool TerminalDisplay::overwritesEarlierLines(const Screen& screen, const CellRect& cells) const {
  if (cells.empty() || mode_ != DisplayMode::TextMode) return false;
  const int lastRow = std::min({cells.lastRow, earlierLinesEnd_.row, size_.rows});
  for (int row = cells.firstRow; row <= lastRow; ++row) {
    const int end = row < earlierLinesEnd_.row ? kScreenColumns : earlierLinesEnd_.column - 1;
    for (int column = cells.firstColumn; column <= std::min(cells.lastColumn, end); ++column) {
      if (screen.cell(row, column).holdsText) return true;
    }
  }
  return false;
}

void TerminalDisplay::pushEarlierLines() {
  int rows = earlierLinesEnd_.row - (earlierLinesEnd_.column == 1 ? 1 : 0);
  // The program's own lines below them up to its last printed character.
  const auto printed = [this](int row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const TerminalCell& cell = writer_.shown(row, column);
      if (cell.known() && cell.glyph != U' ') return true;
    }
    return false;
  };
  for (int row = kTextModeRows; row > rows; --row) {
    if (printed(row)) {
      rows = row;
      break;
    }
  }
  rows = std::min(rows, size_.rows);
  earlierLinesEnd_ = {};
  if (rows <= 0) return;
  // The rows that come in at the bottom are blank in the terminal's own colours.
  writer_.setting(terminal::kResetColours);
  writer_.moveTo(size_.rows, 1);
  writer_.control(std::string(static_cast<std::size_t>(rows), '\n'));
}

void TerminalDisplay::retake(TerminalSize size) {
  // Frames held from before the stop: the whole screen is drawn anew.
  held_.clear();
  resize(size);
  writer_.forgetColours();
  retaken_ = true;
}

void TerminalDisplay::present(const Screen& screen, const ScreenDamage& damage, TextPosition) {
  writer_.clear();
  const DisplayMode mode = screen.mode();
  const int rows = rowsOf(mode);
  const CellRect all{1, 1, rows, kScreenColumns};

  if (mode == DisplayMode::GraphicsMode && pixels_) {
    const bool whole = mode != mode_ || damage.wholeScreen || redrawAll_;
    if (mode != mode_) {
      switchMode(mode);
    } else if (redrawAll_) {
      // Resized or retaken: cells or an image of another size may stand there.
      if (retaken_) writer_.control(terminal::kEnterAlternateScreen);
      writer_.control(terminal::kResetColours);
      writer_.control(terminal::kEraseScreen);
    }
    redrawAll_ = false;
    retaken_ = false;
    presentPixels(screen, damage, whole);
    holdFrame(screen);
    return;
  }

  if (mode == DisplayMode::GraphicsMode && pixelProtocol_ && (mode != mode_ || redrawAll_)) {
    cellsInsteadOfPixels_ =
        pixelRefusalOf(*pixelProtocol_, size_.columns, size_.rows, cellPixels_, largestImage_);
  }
  if (mode == DisplayMode::GraphicsMode) {
    // Pixels drawn over the same screen are held; anything else comes after what was held.
    if (mode == mode_ && !damage.wholeScreen && !redrawAll_ && damage.scrolledRows == 0 &&
        damage.cells.empty()) {
      held_.holdPixels(damage.pixels, damage.pixelCells);
      holdFrame(screen);
      return;
    }
    if (mode == mode_) drawHeldPixels(screen);
  }

  CellRect forced;
  if (mode != mode_) {
    switchMode(mode);
    forced = all;
  } else if (damage.wholeScreen || redrawAll_) {
    if (retaken_ && mode == DisplayMode::GraphicsMode) {
      writer_.control(terminal::kEnterAlternateScreen);
      writer_.control(terminal::kResetColours);
      writer_.control(terminal::kEraseScreen);
    }
    forced = all;
  } else if (damage.scrolledRows > 0) {
    forced = scroll(damage, rows);
  }
  redrawAll_ = false;
  retaken_ = false;
  if (refold(screen, damage)) forced = all;

  CellRect damaged = damage.cells;
  if (mode == DisplayMode::GraphicsMode) damaged = damaged.united(cellsOf(damage.pixels));
  if (earlierLinesEnd_ != TextPosition{} &&
      overwritesEarlierLines(screen, intersect(forced.united(damaged), all))) {
    pushEarlierLines();
    forced = all;
  }
  redraw(screen, intersect(forced, all), Recompute::Always);
  if (mode == DisplayMode::GraphicsMode) {
    redrawGraphics(screen, damage);
  } else {
    redraw(screen, intersect(damaged, all), Recompute::IfChanged);
  }
  holdFrame(screen);
}

bool TerminalDisplay::refold(const Screen& screen, const ScreenDamage& damage) {
  const int rows = rowsOf(screen.mode());
  if (screen.mode() == DisplayMode::TextMode || size_.rows >= rows) {
    if (unfoldedRows_ == rows) return false;
    fold_ = unfolded(rows);
    unfoldedRows_ = rows;
    return true;
  }
  // Which rows carry text changes only when text is printed or the screen is new.
  const bool current = unfoldedRows_ == 0 && foldedTerminalRows_ == size_.rows;
  if (current && damage.cells.empty() && !damage.wholeScreen && damage.scrolledRows == 0) {
    return false;
  }
  RowKinds kinds;
  kinds.carriesText = textRowsOf(screen);
  if (current && kinds.carriesText == rowKinds_.carriesText) return false;
  kinds.detail = detailOfRows(screen, kinds.carriesText);
  rowKinds_ = kinds;
  RowFold fold = foldRows(kinds, rows, size_.rows);
  unfoldedRows_ = 0;
  foldedTerminalRows_ = size_.rows;
  if (fold == fold_) return false;
  fold_ = std::move(fold);
  return true;
}

void TerminalDisplay::presentPixels(const Screen& screen, const ScreenDamage& damage, bool whole) {
  pixelPathShown_ = pixels_->protocol();
  if (whole || !pixels_->shown()) {
    held_.forgetPixels();
    writer_.control(pixels_->show(screen.pixels()));
    return;
  }
  // Printed text is drawn into the pixels too; a scroll moves the whole text window.
  PixelRect changed = damage.pixels.united(pixelsOf(damage.cells));
  if (damage.scrolledRows > 0) {
    changed = changed.united(
        pixelsOf(CellRect{damage.scrollTop, 1, damage.scrollBottom, kScreenColumns}));
  }
  held_.holdPixels(changed, {});
}

void TerminalDisplay::holdFrame(const Screen& screen) {
  held_.holdBytes(writer_.bytes());
  writer_.clear();
  if (held_.due()) sendHeld(screen);
}

void TerminalDisplay::drawHeldPixels(const Screen& screen) {
  const ScreenDamage& unsent = held_.pixels();
  if (!unsent.empty() && mode_ == DisplayMode::GraphicsMode) {
    if (!pixels_) {
      redrawGraphics(screen, unsent);
    } else if (pixels_->shown()) {
      writer_.control(pixels_->update(screen.pixels(), unsent.pixels));
    }
  }
  held_.forgetPixels();
}

void TerminalDisplay::sendHeld(const Screen& screen) {
  writer_.clear();
  drawHeldPixels(screen);
  held_.holdBytes(writer_.bytes());
  writer_.clear();
  if (!held_.bytes().empty()) sink_.write(held_.bytes());
  held_.clear();
}

void TerminalDisplay::showHeldBack(const Screen& screen) {
  sendHeld(screen);
}

void TerminalDisplay::switchMode(DisplayMode mode) {
  held_.forgetPixels();  // the image goes, or comes whole; so do the cells
  if (mode_ == DisplayMode::GraphicsMode && pixels_) writer_.control(pixels_->remove());
  noteTextFoldedAway();
  if (mode == DisplayMode::GraphicsMode) {
    writer_.control(terminal::kEnterAlternateScreen);
    writer_.control(terminal::kResetColours);
    writer_.control(terminal::kEraseScreen);
  } else {
    writer_.control(terminal::kLeaveAlternateScreen);
  }
  mode_ = mode;
}

CellRect TerminalDisplay::scroll(const ScreenDamage& damage, int screenRows) {
  const int top = damage.scrollTop;
  const int bottom = damage.scrollBottom;
  verify(top >= 1 && bottom <= screenRows && top <= bottom, "a scrolled region on the screen");
  const int lines = std::min(damage.scrolledRows, bottom - top + 1);

  if (mode_ == DisplayMode::GraphicsMode) {
    const auto windowPixels = keptPixels_.begin() + static_cast<std::ptrdiff_t>(index(top, 1));
    std::copy(windowPixels + lines * kScreenColumns,
              windowPixels + (bottom - top + 1) * kScreenColumns, windowPixels);
    Cell* windowCells = keptCells_.data() + index(top, 1);
    std::copy(windowCells + lines * kScreenColumns,
              windowCells + (bottom - top + 1) * kScreenColumns, windowCells);
    const auto windowCounts = keptCounts_.begin() + static_cast<std::ptrdiff_t>(index(top, 1));
    std::copy(windowCounts + lines * kScreenColumns,
              windowCounts + (bottom - top + 1) * kScreenColumns, windowCounts);
  }

  // Rows shown one to one, one below the other, can move in the terminal; folded ones are redrawn.
  // Rows below those may be folded away: they are not shown anyway.
  const int terminalTop = fold_.terminalRowOf[top];
  bool oneToOne = terminalTop != 0;
  int lastShown = top - 1;
  for (int row = top; row <= bottom && oneToOne; ++row) {
    const int on = fold_.terminalRowOf[row];
    if (on == 0) continue;
    oneToOne =
        lastShown == row - 1 && on == terminalTop + (row - top) && fold_.rows[on - 1].lower == 0;
    lastShown = row;
  }
  if (!oneToOne) return {top, 1, bottom, kScreenColumns};
  const int shift = terminalTop - top;

  // Only the rows the terminal has can move there; rows that come from below it are redrawn.
  const int visibleBottom = std::min(lastShown + shift, size_.rows);
  if (terminalTop <= visibleBottom && lines < visibleBottom - terminalTop + 1) {
    writer_.scrollUp(terminalTop, visibleBottom, lines);
    if (terminalTop == 1 && mode_ == DisplayMode::TextMode) {
      // The shell's lines went up with the program's.
      earlierLinesEnd_.row -= lines;
      if (earlierLinesEnd_.row < 1) earlierLinesEnd_ = {};
    }
  }
  const int firstNew = std::max(top, std::min(bottom, visibleBottom - shift) - lines + 1);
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
      const Cell& cell = screen.cell(row, column);
      if (!visible(row, column)) {
        if (cell.holdsText && !isBlankCharacter(cell.character)) noteLost();
      } else if (cell.holdsText || writer_.shown(row, column).known()) {
        // A cell the program never wrote still shows what the shell left there.
        show(row, column, textModeRendition(cell));
      }
    }
  }
}

void TerminalDisplay::redrawGraphics(const Screen& screen, const ScreenDamage& damage) {
  // Only the cells under the changed pixels: a long diagonal line crosses few of its box's cells.
  const CellSpans pixelCells =
      damage.pixelCells.empty() ? CellSpans(cellsOf(damage.pixels)) : damage.pixelCells;
  for (int row = 1; row <= kGraphicsModeRows; ++row) {
    CellSpans::Span columns = pixelCells.row(row);
    if (!damage.cells.empty() && row >= damage.cells.firstRow && row <= damage.cells.lastRow) {
      columns.firstColumn = std::min(columns.firstColumn, damage.cells.firstColumn);
      columns.lastColumn = std::max(columns.lastColumn, damage.cells.lastColumn);
    }
    columns.firstColumn = std::max(columns.firstColumn, 1);
    columns.lastColumn = std::min(columns.lastColumn, kScreenColumns);
    if (!columns.empty()) {
      redrawGraphicsRow(screen, row, columns.firstColumn, columns.lastColumn, Recompute::IfChanged);
    }
  }
}

void TerminalDisplay::redrawGraphicsRow(const Screen& screen, int row, int firstColumn,
                                        int lastColumn, Recompute recompute) {
  const int terminalRow = fold_.terminalRowOf[row];
  const FoldedRow folded = terminalRow != 0 ? fold_.rows[terminalRow - 1] : FoldedRow{};
  for (int column = firstColumn; column <= lastColumn; ++column) {
    const std::size_t at = index(row, column);
    const Cell& cell = screen.cell(row, column);
    const bool pixelsChanged = keepPixels(screen, row, column);
    if (!pixelsChanged && recompute == Recompute::IfChanged && keptCells_[at] == cell) continue;
    keptCells_[at] = cell;
    if (!visible(terminalRow, column)) {
      if (column > size_.columns) noteLost();
    } else if (folded.lower == 0) {
      const std::optional<TerminalCell> printed = printedRendition(screen, row, column);
      show(terminalRow, column,
           printed ? *printed : halfBlockRendition(keptCounts_[at], keptPixels_[at]));
    } else {
      show(terminalRow, column, mergedRendition(screen, folded, column));
    }
  }
}

void TerminalDisplay::show(int row, int column, const TerminalCell& cell) {
  if (writer_.shown(row, column) == cell) return;
  writer_.put(row, column, cell);
}

bool TerminalDisplay::keepPixels(const Screen& screen, int row, int column) {
  const std::size_t topLeft = static_cast<std::size_t>((row - 1) * kGlyphHeight) * kScreenWidth +
                              static_cast<std::size_t>((column - 1) * kGlyphWidth);
  const std::uint8_t* now = screen.pixels().pixels().data() + topLeft;
  CellLines& kept = keptPixels_[index(row, column)];
  const auto lineNow = [now](int line) {
    std::uint64_t pixels;  // read in just below
    std::memcpy(&pixels, now + static_cast<std::ptrdiff_t>(line) * kScreenWidth, sizeof pixels);
    return pixels;
  };
  // Most cells named by the damage did not change: one pass without branches settles those.
  std::uint64_t differing = 0;
#pragma GCC unroll 16
  for (int line = 0; line < kGlyphHeight; ++line) differing |= lineNow(line) ^ kept[line];
  if (differing == 0) return false;
  CellLines after;  // every element is set just below
  unsigned changedLines = 0;
#pragma GCC unroll 16
  for (int line = 0; line < kGlyphHeight; ++line) {
    after[line] = lineNow(line);
    changedLines |= static_cast<unsigned>(after[line] != kept[line]) << line;
  }
  keptCounts_[index(row, column)].change(kept, after, changedLines);
  kept = after;
  return true;
}

void TerminalDisplay::noteLost() {
  const int rows = rowsOf(mode_);
  if (rows < clippedScreenRows_) return;
  clippedScreenRows_ = rows;
  clippedTerminal_ = size_;
}

void TerminalDisplay::noteTextFoldedAway() {
  // Judged on the graphics screen as it is left: text that scrolled through on the way is not.
  if (mode_ != DisplayMode::GraphicsMode || unfoldedRows_ != 0) return;
  for (int row = 1; row <= kGraphicsModeRows; ++row) {
    const int on = fold_.terminalRowOf[row];
    if (rowKinds_.carriesText[row] && (on == 0 || on > size_.rows)) noteLost();
  }
}

std::string TerminalDisplay::clippingNotice() const {
  return "keldoran: the terminal (" + std::to_string(clippedTerminal_.columns) + "x" +
         std::to_string(clippedTerminal_.rows) + ") is smaller than the " +
         std::to_string(kScreenColumns) + "x" + std::to_string(clippedScreenRows_) +
         " screen; parts were not shown.";
}

void TerminalDisplay::giveBackBlanks(int lastRow) {
  // A blank on the screen's black is the program's empty paper, however it came there.
  const auto isPaper = [](const TerminalCell& cell) {
    return (cell.glyph == U' ' || cell.glyph == 0xA0) &&
           (cell.background == 0 || cell.background == kUnknownColour);
  };
  const int columns = std::min(kScreenColumns, size_.columns);
  for (int row = 1; row <= lastRow; ++row) {
    int first = columns + 1;
    while (first > 1 && isPaper(writer_.shown(row, first - 1))) --first;
    if (first > columns) continue;
    writer_.eraseRowFrom(row, first);
  }
}

void TerminalDisplay::finish(const Screen& finalScreen, const Screen& screen, TextPosition cursor) {
  writer_.clear();
  noteTextFoldedAway();
  held_.forgetPixels();  // the image goes with the graphics screen
  if (mode_ == DisplayMode::GraphicsMode) {
    if (pixels_) writer_.control(pixels_->remove());
    writer_.control(terminal::kLeaveAlternateScreen);
    mode_ = DisplayMode::TextMode;
  }
  writer_.setting(terminal::kWholeScreenScrolls);
  writer_.setting(terminal::kResetColours);
  const int lastRow = std::min(size_.rows, kTextModeRows);
  if (finalScreen.mode() != screen.mode()) {
    // The way back from the graphics screen clears the text screen: in the terminal's own
    // colours, with what follows at its top, and the shell's lines kept in the scrollback.
    // Row by row: some terminals keep a whole-screen erase in the scrollback, here only blanks.
    if (earlierLinesEnd_ != TextPosition{}) pushEarlierLines();
    for (int row = 1; row <= lastRow; ++row) {
      writer_.moveTo(row, 1);
      writer_.control(terminal::kEraseLine);
    }
    cursor = {1, 1};
  } else {
    giveBackBlanks(lastRow);
  }
  writer_.moveTo(std::clamp(cursor.row, 1, lastRow), std::clamp(cursor.column, 1, size_.columns));
  // The shell's prompt starts a line of its own, below the program's last line even when the
  // cursor stands below the terminal's last row.
  if (cursor.column > 1 || cursor.row > lastRow) writer_.control("\r\n");
  writer_.control(terminal::kAutowrapOn);
  writer_.control(terminal::kShowCursor);
  if (clippedScreenRows_ > 0) writer_.control(clippingNotice() + "\r\n");
  if (!cellsInsteadOfPixels_.empty()) {
    writer_.control("keldoran: the graphics screen was shown in cells: " + cellsInsteadOfPixels_ +
                    ".\r\n");
  }
  held_.holdBytes(writer_.bytes());
  sendHeld(screen);
}

}  // namespace keldoran
