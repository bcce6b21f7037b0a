#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "host/Display.h"
#include "host/terminal/CellRendition.h"
#include "screen/Palette.h"

namespace keldoran::perf {

// Passes every present on to a terminal display and counts the fewest bytes any writer could send
// for it: each changed cell's UTF-8 glyph, at least one byte to reach each run of changed cells
// that does not start where the cursor stands, and each colour code the changed cells need.
class MinimalBytesCounter : public Display {
 public:
  explicit MinimalBytesCounter(Display& terminal) : terminal_(terminal) {}

  void present(const Screen& screen, const ScreenDamage& damage, TextPosition cursor) override {
    terminal_.present(screen, damage, cursor);
    if (screen.mode() != DisplayMode::TextMode) return;  // the text screens are what is counted
    CellRect cells = damage.cells;
    if (damage.wholeScreen || damage.scrolledRows > 0)
      cells = {1, 1, kTextModeRows, kScreenColumns};
    for (int row = cells.firstRow; row <= cells.lastRow; ++row) {
      for (int column = cells.firstColumn; column <= cells.lastColumn; ++column) {
        const TerminalCell now = textModeRendition(screen.cell(row, column));
        TerminalCell& before =
            shown_[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
        if (now == before) continue;
        before = now;
        if (row != cursorRow_ || column != cursorColumn_) ++bytes_;
        const bool newForeground = now.foreground != kAnyColour && now.foreground != foreground_;
        const bool newBackground = now.background != kAnyColour && now.background != background_;
        if (newForeground) {
          bytes_ += colourCodeBytes(now.foreground, 38);
          foreground_ = now.foreground;
        }
        if (newBackground) {
          bytes_ += colourCodeBytes(now.background, 48);
          background_ = now.background;
        }
        if (newForeground && newBackground) bytes_ -= 2;  // one code carries both
        bytes_ += now.glyph < 0x80 ? 1 : now.glyph < 0x800 ? 2 : 3;
        cursorRow_ = row;
        cursorColumn_ = column + 1;
      }
    }
  }
  void showHeldBack(const Screen& screen) override { terminal_.showHeldBack(screen); }
  void finish(const Screen& finalScreen, const Screen& screen, TextPosition cursor) override {
    terminal_.finish(finalScreen, screen, cursor);
  }

  double bytes() const { return static_cast<double>(bytes_); }

 private:
  // ESC [ 38;2;r;g;b m in true colour, on its own.
  static int colourCodeBytes(std::uint8_t colour, int selector) {
    const Rgb& rgb = kPalette[colour & 0x0F];
    char text[32];
    return std::snprintf(text, sizeof text, "\x1b[%d;2;%d;%d;%dm", selector, rgb.red, rgb.green,
                         rgb.blue);
  }

  Display& terminal_;
  std::array<TerminalCell, kScreenColumns * kTextModeRows> shown_{};
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  std::uint8_t foreground_ = kAnyColour;
  std::uint8_t background_ = kAnyColour;
  std::size_t bytes_ = 0;
};

}  // namespace keldoran::perf
