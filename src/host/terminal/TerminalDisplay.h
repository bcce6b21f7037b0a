#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/Display.h"
#include "host/terminal/CellColourCounts.h"
#include "host/terminal/HeldFrames.h"
#include "host/terminal/OutputSink.h"
#include "host/terminal/PixelScreen.h"
#include "host/terminal/RowFolding.h"
#include "host/terminal/TerminalCell.h"
#include "host/terminal/TerminalWriter.h"
#include "screen/Geometry.h"

namespace keldoran {

struct TerminalSize {
  int columns = kScreenColumns;
  int rows = kTextModeRows;
  bool operator==(const TerminalSize&) const = default;
};

// Shows the Console's screen in a terminal and decides how: the text screen at the terminal's
// top-left; the graphics screen on the alternate screen as 80x30 cells (their 8x16 pixels as
// half-blocks, printed text as characters), folded into fewer rows when the terminal has fewer,
// or as one image of real pixels where it was given a protocol and the image fits. It works out
// only the cells whose pixels changed, keeps each cell's pixels for that, and holds what it drew
// for at most one refresh of the terminal (HeldFrames) before sending it in one write; its writer
// keeps the one record of what the terminal shows. Cells that do not fit are left out and said
// once at the end.
class TerminalDisplay : public Display {
 public:
  // `now` times the hold of frames.
  TerminalDisplay(OutputSink& sink, TerminalSize size, ColourDepth colours,
                  std::function<HeldFrames::Clock::time_point()> now = HeldFrames::Clock::now);

  void present(const Screen& screen, const ScreenDamage& damage, TextPosition cursor) override;
  void finish(const Screen& finalScreen, const Screen& screen, TextPosition cursor) override;
  // Sends what is held at once: the program waits, or works on the drive.
  void showHeldBack(const Screen& screen) override;

  // The terminal changed size: the next present draws the whole screen again.
  void resize(TerminalSize size);
  // The terminal was given back for a while and is the program's again: what was held is dropped
  // and the next present draws the whole screen again, on the alternate screen for the graphics
  // screen.
  void retake(TerminalSize size);

  // The terminal shows the shell's lines before `cursor`. A text screen that would write over
  // them first pushes them, and what the program printed below them, into the scrollback.
  void keepEarlierLines(TextPosition cursor);

  // Shows the graphics screen as real pixels by `protocol` wherever the terminal's pixel area
  // holds it; else, and on every other screen, cells as before.
  void usePixels(PixelProtocol protocol, CellPixels cell, PixelSize largestImage = {});
  // The cell's pixel size after a resize, when the terminal tells it.
  void resizeCells(CellPixels cell);
  // The protocol the graphics screen was last shown by; none when by cells or not at all.
  std::optional<PixelProtocol> pixelPathShown() const { return pixelPathShown_; }

  // Which terminal row shows each screen row now.
  const RowFold& rowFold() const { return fold_; }

 private:
  enum class Recompute { IfChanged, Always };

  static constexpr std::size_t index(int row, int column) {
    return static_cast<std::size_t>(row - 1) * kScreenColumns +
           static_cast<std::size_t>(column - 1);
  }
  // Terminal rows and columns.
  bool visible(int row, int column) const {
    return row >= 1 && row <= size_.rows && column <= size_.columns;
  }
  // Screen rows on terminal rows for the screen now standing; true when that changed.
  bool refold(const Screen& screen, const ScreenDamage& damage);

  void switchMode(DisplayMode mode);
  // True when a text cell in `cells` is about to be written over one of the shell's lines.
  bool overwritesEarlierLines(const Screen& screen, const CellRect& cells) const;
  // Scrolls every row in use off the terminal's top, as its own scrolling would.
  void pushEarlierLines();
  // Where pixels can be shown at the terminal's size now: the pixel screen, else none.
  void placePixels();
  void presentPixels(const Screen& screen, const ScreenDamage& damage, bool whole);
  // Holds the bytes the writer built for this present, and sends all that is held once the hold
  // is due.
  void holdFrame(const Screen& screen);
  // Brings the image or the cells up to date with the held pixels, into the writer's bytes.
  void drawHeldPixels(const Screen& screen);
  // Turns the held pixels into bytes and sends everything held in one write.
  void sendHeld(const Screen& screen);
  CellRect scroll(const ScreenDamage& damage, int screenRows);
  void redraw(const Screen& screen, const CellRect& cells, Recompute recompute);
  // The cells of the graphics screen that the damage names, row by row.
  void redrawGraphics(const Screen& screen, const ScreenDamage& damage);
  void redrawGraphicsRow(const Screen& screen, int row, int firstColumn, int lastColumn,
                         Recompute recompute);
  void show(int row, int column, const TerminalCell& cell);
  // Keeps the cell's pixels and their colour counts; true when its pixels changed.
  bool keepPixels(const Screen& screen, int row, int column);
  // The blanks the program left on its black after the text of each row, and its rows with
  // nothing on them, go back to the terminal's own colours: the shell's lines that follow and the
  // rest of the terminal look as the terminal would have them.
  void giveBackBlanks(int lastRow);
  // Something printed or drawn could not be shown; said once when the program ends.
  void noteLost();
  void noteTextFoldedAway();
  std::string clippingNotice() const;

  OutputSink& sink_;
  TerminalSize size_;
  TerminalWriter writer_;
  HeldFrames held_;
  DisplayMode mode_ = DisplayMode::TextMode;
  bool redrawAll_ = false;
  bool retaken_ = false;
  // Graphics mode shown as cells: the cells and pixels from which each terminal cell was last
  // worked out.
  std::array<Cell, kScreenColumns * kGraphicsModeRows> keptCells_{};
  // Each cell's 128 pixels together, so that comparing a cell reads two cache lines, not sixteen.
  std::vector<CellLines> keptPixels_ =
      std::vector<CellLines>(static_cast<std::size_t>(kScreenColumns) * kGraphicsModeRows);
  // The colours of each cell's kept pixels.
  std::vector<CellColourCounts> keptCounts_ =
      std::vector<CellColourCounts>(static_cast<std::size_t>(kScreenColumns) * kGraphicsModeRows,
                                    CellColourCounts::ofOneColour(0));
  int clippedScreenRows_ = 0;  // rows of the largest screen that did not fit, 0 if all did
  TerminalSize clippedTerminal_;
  RowFold fold_ = unfolded(kTextModeRows);
  int unfoldedRows_ = kTextModeRows;  // fold_ shows that many rows one to one; 0 when folded
  int foldedTerminalRows_ = 0;        // the terminal rows fold_ was folded into
  RowKinds rowKinds_;
  // The shell's lines are the terminal's cells before this position; {1, 1}: none are left.
  TextPosition earlierLinesEnd_;
  std::optional<PixelProtocol> pixelProtocol_;
  CellPixels cellPixels_;
  PixelSize largestImage_;
  std::optional<PixelScreen> pixels_;
  std::optional<PixelProtocol> pixelPathShown_;
  // Why the graphics screen was last shown in cells though pixels were to be used; empty if never.
  std::string cellsInsteadOfPixels_;
};

}  // namespace keldoran
