#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen/Framebuffer.h"
#include "screen/Geometry.h"

namespace keldoran {

// One text cell. In the graphics mode a cell holds text only while the program's printed glyph
// still stands on its pixels; drawing over it may break that (see Screen::textIntact).
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool holdsText = false;

  bool operator==(const Cell&) const = default;
};

// What the display shows: the mode, the text cells and, in the graphics mode, the pixels.
class Screen {
 public:
  DisplayMode mode() const { return mode_; }
  int rows() const { return rowsOf(mode_); }

  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  Cell& cell(int row, int column) { return cells_[index(row, column)]; }
  const Framebuffer& pixels() const { return pixels_; }
  Framebuffer& pixels() { return pixels_; }

  // Switches the mode and blanks everything in the given colours.
  void reset(DisplayMode mode, std::uint8_t foreground, std::uint8_t background);

  // True when the cell was printed by the program and its glyph's pixels still show in its
  // foreground colour (always true for a printed cell in the text mode).
  bool textIntact(int row, int column) const;

  // The code-page-437 characters of one row, as printed (blank where nothing readable stands).
  std::string rowText(int row) const;

  bool operator==(const Screen&) const = default;

 private:
  static constexpr std::size_t index(int row, int column) {
    return static_cast<std::size_t>(row - 1) * kScreenColumns +
           static_cast<std::size_t>(column - 1);
  }

  DisplayMode mode_ = DisplayMode::TextMode;
  std::array<Cell, kScreenColumns * kGraphicsModeRows> cells_{};
  Framebuffer pixels_;
};

}  // namespace keldoran
