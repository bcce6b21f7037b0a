/*
 * Resets the screen and reads its text back. reset blanks all 30 rows of cells, the graphics-only
 * rows included, and zeroes every pixel. textIntact compares a printed cell's glyph with the
 * framebuffer. rowText uses that check to blank graphics-mode cells whose glyph has been drawn
 * over.
 */
#include "screen/Screen.h"

#include "screen/Font.h"

namespace keldoran {

void Screen::reset(DisplayMode mode, std::uint8_t foreground, std::uint8_t background) {
  mode_ = mode;
  cells_.fill(Cell{' ', foreground, background, false});
  pixels_.clear(0);
}

bool Screen::textIntact(int row, int column) const {
  const Cell& printed = cell(row, column);
  if (!printed.holdsText) return false;
  if (mode_ == DisplayMode::TextMode) return true;
  const Glyph& glyph = glyphOf(printed.character);
  const int left = (column - 1) * kGlyphWidth;
  const int top = (row - 1) * kGlyphHeight;
  for (int line = 0; line < kGlyphHeight; ++line) {
    const std::uint8_t* pixels = pixels_.row(top + line) + left;
    for (int bit = 0; bit < kGlyphWidth; ++bit) {
      // Bit 7 is the leftmost pixel, so pixel column 0 reads bit 7.
      const bool ink = (glyph[line] >> (7 - bit)) & 1;
      // Only inked pixels are compared, so drawing over the cell's background leaves its text
      // intact.
      if (ink && pixels[bit] != printed.foreground) return false;
    }
  }
  return true;
}

std::string Screen::rowText(int row) const {
  std::string text(kScreenColumns, ' ');
  for (int column = 1; column <= kScreenColumns; ++column) {
    // In text mode every cell's character is copied, whether the program printed it or not.
    if (mode_ == DisplayMode::TextMode || textIntact(row, column)) {
      text[column - 1] = static_cast<char>(cell(row, column).character);
    }
  }
  return text;
}

}  // namespace keldoran
