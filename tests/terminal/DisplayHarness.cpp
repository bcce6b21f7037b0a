/*
 * Drives the display under test and checks what it shows. present hands the screen and damage to
 * the display, forces out what it held back, and feeds the new bytes to the emulated terminal. The
 * editing helpers change only the harness's Screen, so a test edits first and then presents damage
 * naming what changed. expectTerminalShowsScreen compares each visible terminal cell with the
 * rendition the screen calls for, following the display's row fold in graphics mode.
 */
#include "DisplayHarness.h"

#include <algorithm>

#include "host/terminal/CellRendition.h"
#include "screen/Cp437.h"
#include "screen/Font.h"

namespace keldoran::test {

std::string DisplayHarness::present(const ScreenDamage& damage, TextPosition cursor) {
  // Only writes made after this count belong to this present; earlier ones stay in sink.writes for
  // tests that inspect the last write.
  const std::size_t before = sink.writes.size();
  display.present(screen, damage, cursor);
  display.showHeldBack(screen);  // as before a wait: what was drawn is sent
  writesOfLastPresent = sink.writes.size() - before;
  std::string bytes;
  // The writes are joined in order, so a test sees this call's output as one string, and feeding
  // it keeps the emulator in step with the display.
  for (std::size_t i = before; i < sink.writes.size(); ++i) bytes += sink.writes[i];
  terminal.feed(bytes);
  return bytes;
}

void DisplayHarness::switchTo(DisplayMode mode, std::uint8_t foreground, std::uint8_t background) {
  screen.reset(mode, foreground, background);
}

void DisplayHarness::setText(int row, int column, char character, std::uint8_t foreground,
                             std::uint8_t background) {
  screen.cell(row, column) =
      Cell{static_cast<std::uint8_t>(character), foreground, background, true};
}

void DisplayHarness::printGlyph(int row, int column, std::uint8_t character,
                                std::uint8_t foreground) {
  screen.cell(row, column) = Cell{character, foreground, 0, true};
  const Glyph& glyph = glyphOf(character);
  for (int line = 0; line < kGlyphHeight; ++line) {
    for (int bit = 0; bit < kGlyphWidth; ++bit) {
      // The glyph line's top bit is the leftmost pixel; clear bits are set to colour 0, so the
      // whole cell is overwritten.
      const bool ink = (glyph[line] >> (7 - bit)) & 1;
      screen.pixels().set((column - 1) * kGlyphWidth + bit, (row - 1) * kGlyphHeight + line,
                          ink ? foreground : 0);
    }
  }
}

void DisplayHarness::scrollScreen(int top, int bottom, int lines) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Rows go top to bottom, so each reads from a row below it before that row is overwritten;
      // the last `lines` rows come in blank, marked as holding text only in text mode.
      screen.cell(row, column) = row + lines <= bottom
                                     ? screen.cell(row + lines, column)
                                     : Cell{' ', 7, 0, screen.mode() == DisplayMode::TextMode};
    }
    if (screen.mode() == DisplayMode::GraphicsMode) {
      for (int line = 0; line < kGlyphHeight; ++line) {
        const int y = (row - 1) * kGlyphHeight + line;
        const int from = y + lines * kGlyphHeight;
        for (int x = 0; x < kScreenWidth; ++x) {
          // Source lines at or past the end of the bottom row, bottom * kGlyphHeight, come in as
          // colour 0 rather than being read from below the region.
          screen.pixels().set(x, y, from < bottom * kGlyphHeight ? screen.pixels().at(x, from) : 0);
        }
      }
    }
  }
}

void DisplayHarness::expectTerminalShowsScreen() const {
  EXPECT_EQ(terminal.unexpected(), "");
  EXPECT_EQ(terminal.rawControls(), 0);
  const bool text = screen.mode() == DisplayMode::TextMode;
  const RowFold& fold = display.rowFold();
  // Only rows and columns that both the fold and the terminal have are checked, so a smaller
  // terminal is compared on what it can show.
  const int rows = std::min(static_cast<int>(fold.rows.size()), size.rows);
  const int columns = std::min(kScreenColumns, size.columns);
  int wrong = 0;
  for (int row = 1; row <= rows; ++row) {
    const FoldedRow& shows = fold.rows[row - 1];
    for (int column = 1; column <= columns; ++column) {
      // A folded row whose lower is 0 shows its upper screen row alone; any other row is compared
      // against a merge of screen rows.
      const TerminalCell expected = text ? textModeRendition(screen.cell(row, column))
                                    : shows.lower == 0
                                        ? graphicsRendition(screen, shows.upper, column)
                                        : mergedRendition(screen, shows, column);
      const TerminalEmulator::Cell& shown = terminal.cell(row, column);
      // What the program never wrote may still show the shell's text.
      const bool shellsCell = screen.mode() == DisplayMode::TextMode &&
                              !screen.cell(row, column).holdsText &&
                              shown.glyph == TerminalEmulator::kShellGlyph;
      const bool same =
          shellsCell ||
          (shown.glyph == expected.glyph &&
           (expected.foreground == kAnyColour || shown.foreground == expected.foreground) &&
           (expected.background == kAnyColour || shown.background == expected.background));
      // Every mismatch is counted, but only the first five are reported.
      if (!same && ++wrong <= 5) {
        ADD_FAILURE() << "cell " << row << "," << column << " shows U+" << std::hex
                      << static_cast<int>(shown.glyph) << " fg " << std::dec
                      << int(shown.foreground) << " bg " << int(shown.background) << ", expected U+"
                      << std::hex << static_cast<int>(expected.glyph) << " fg " << std::dec
                      << int(expected.foreground) << " bg " << int(expected.background)
                      << "\nrow shows: " << terminal.rowText(row);
      }
    }
  }
}

}  // namespace keldoran::test
