/*
 * Drives the text display through DisplayHarness, which keeps a model screen, an emulated terminal
 * and a sink of writes. Each present sends only the bytes the damage calls for, and the tests
 * check those bytes and whether the terminal now shows the screen. Terminals start with autowrap
 * off and are usually brought to a known state by a whole-screen present first. finish's final
 * write is fed to the emulator by hand before its result is checked.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "DisplayHarness.h"
#include "screen/Cp437.h"

namespace keldoran::test {
namespace {

// Tests that build their own harness rather than using the fixture feed this themselves, so the
// emulator is in the same state as during a session.
constexpr const char* kAutowrapOff = "\x1b[?7l";  // the session sends it before any present

class TextDisplayTest : public ::testing::Test {
 protected:
  // Runs before every fixture test, so every present in these tests meets a terminal with autowrap
  // already off.
  void SetUp() override { harness.terminal.feed(kAutowrapOff); }

  // Draws the whole screen once, so later presents start from a known terminal.
  void presentWholeScreen() {
    harness.present(wholeScreenDamage());
    harness.expectTerminalShowsScreen();
  }

  DisplayHarness harness;
};

// Each step depends on where the previous one left the cursor and colours. After A, the cursor
// sits at column 6 in 14 on 1, so B needs no move or colour. C needs only a column move. D needs
// one row down, one back, and only a new foreground, because the background is unchanged.
TEST_F(TextDisplayTest, SendsOnlyWhatDiffersWithoutRedundantMovesOrColours) {
  presentWholeScreen();

  harness.setText(3, 5, 'A', 14, 1);
  // The damage names the whole screen, yet only the one differing cell goes out, so the display
  // must compare against what it sent before.
  EXPECT_EQ(harness.present(cellsDamage(1, 1, 25, 80)), "\x1b[3;5H\x1b[93;44mA");
  EXPECT_EQ(harness.writesOfLastPresent, 1u);

  // Nothing differs now, so the present sends no bytes and makes no write.
  EXPECT_EQ(harness.present(cellsDamage(1, 1, 25, 80)), "");
  EXPECT_EQ(harness.writesOfLastPresent, 0u);

  harness.setText(3, 6, 'B', 14, 1);
  EXPECT_EQ(harness.present(cellsDamage(3, 6, 3, 6)), "B");

  harness.setText(3, 9, 'C', 14, 1);
  EXPECT_EQ(harness.present(cellsDamage(3, 9, 3, 9)), "\x1b[9GC");

  harness.setText(4, 9, 'D', 12, 1);
  // One row down and one back is shorter than the absolute position.
  EXPECT_EQ(harness.present(cellsDamage(4, 9, 4, 9)), "\x1b[B\b\x1b[91mD");
  harness.expectTerminalShowsScreen();
}

// Every cell differs from the terminal, and all of it must still leave in a single write.
TEST_F(TextDisplayTest, AWholeScreenGoesOutInOneWrite) {
  for (int row = 1; row <= kTextModeRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      harness.setText(row, column, static_cast<char>('a' + (row + column) % 26),
                      static_cast<std::uint8_t>(column % 16), static_cast<std::uint8_t>(row % 8));
    }
  }
  harness.present(wholeScreenDamage());
  EXPECT_EQ(harness.writesOfLastPresent, 1u);
  harness.expectTerminalShowsScreen();
}

// The emulator starts filled with the shell's glyph, and the display never clears it; only the two
// written cells change.
TEST_F(TextDisplayTest, TheShellsTextStaysUntilACellIsWritten) {
  harness.setText(2, 2, 'x');
  harness.setText(2, 3, 'y');
  harness.present(cellsDamage(2, 2, 2, 3));
  EXPECT_EQ(harness.terminal.cell(1, 1).glyph, TerminalEmulator::kShellGlyph);
  EXPECT_EQ(harness.terminal.cell(2, 1).glyph, TerminalEmulator::kShellGlyph);
  EXPECT_EQ(harness.terminal.cell(2, 2).glyph, U'x');
  EXPECT_EQ(harness.terminal.cell(2, 3).glyph, U'y');
  EXPECT_EQ(harness.terminal.cell(2, 4).glyph, TerminalEmulator::kShellGlyph);
}

// sgr is the exact colour sequence expected between the cursor move and the character.
struct ColourCase {
  ColourDepth depth;
  char character;
  std::uint8_t foreground;
  std::uint8_t background;
  std::string sgr;
};

// The palette's blue and red come in the reverse order of ANSI's, so background 1 becomes 44 and 4
// becomes 41. Bright colours 8 to 15 become 90 to 97 in that same order, so 9 becomes 94 and 12
// becomes 91.
TEST(TerminalColourTest, PaletteIndicesBecomeAnsiOrExactColoursAndBrownStaysBrown) {
  const ColourCase cases[] = {
      {ColourDepth::Ansi16, 'A', 7, 0, "\x1b[37;40m"},
      {ColourDepth::Ansi16, 'A', 14, 1, "\x1b[93;44m"},
      {ColourDepth::Ansi16, 'A', 8, 3, "\x1b[90;46m"},
      {ColourDepth::Ansi16, 'A', 6, 4, "\x1b[33;41m"},
      // The ANSI colour 3 is yellow in most terminals: brown comes from the 256-colour cube.
      {ColourDepth::Ansi256, 'A', 6, 4, "\x1b[38;5;130;41m"},
      {ColourDepth::Ansi256, 'A', 14, 6, "\x1b[93;48;5;130m"},
      {ColourDepth::Ansi256, 'A', 7, 1, "\x1b[37;44m"},
      {ColourDepth::Ansi16, 'A', 12, 5, "\x1b[91;45m"},
      {ColourDepth::Ansi16, 'A', 9, 2, "\x1b[94;42m"},
      {ColourDepth::Ansi16, ' ', 7, 1, "\x1b[44m"},  // a blank needs no foreground
      {ColourDepth::TrueColour, 'A', 14, 1, "\x1b[38;2;255;255;85;48;2;0;0;170m"},
      {ColourDepth::TrueColour, 'A', 6, 0, "\x1b[38;2;170;85;0;48;2;0;0;0m"},
      {ColourDepth::TrueColour, 'A', 15, 7, "\x1b[38;2;255;255;255;48;2;170;170;170m"},
  };
  for (const ColourCase& c : cases) {
    // Each case gets a fresh harness, so its single cell is always sent with a full cursor move
    // and colours.
    DisplayHarness harness({}, c.depth);
    harness.setText(1, 1, c.character, c.foreground, c.background);
    EXPECT_EQ(harness.present(cellsDamage(1, 1, 1, 1)),
              "\x1b[1;1H" + c.sgr + std::string(1, c.character))
        << "fg " << int(c.foreground) << " bg " << int(c.background);
    EXPECT_EQ(harness.terminal.cell(1, 1).background, c.background);
    // A blank cell is sent with no foreground, so only the background can be checked for it.
    if (c.character != ' ') {
      EXPECT_EQ(harness.terminal.cell(1, 1).foreground, c.foreground);
    }
  }
}

// Every escape starts a CSI sequence of ours; no other control byte leaves the display.
void expectOnlyOwnControls(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    if (byte == 0x1B) {
      ASSERT_LT(at + 1, bytes.size());
      EXPECT_EQ(bytes[at + 1], '[') << "at " << at;
    } else {
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "raw control " << int(byte) << " at " << at;
    }
  }
}

// Fills cells in reading order with byte values 0 to 255 and repeats. Codes such as 0x1B or 0x0A
// must reach the terminal as glyphs and not as controls.
TEST(TerminalControlBytesTest, EveryByteShowsAsItsGlyphAndNoneDrivesTheTerminal) {
  for (ColourDepth depth : {ColourDepth::Ansi16, ColourDepth::TrueColour}) {
    DisplayHarness harness({}, depth);
    harness.terminal.feed(kAutowrapOff);
    for (int row = 1; row <= kTextModeRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        harness.setText(row, column,
                        static_cast<char>(((row - 1) * kScreenColumns + column - 1) % 256), 15, 0);
      }
    }
    const std::string bytes = harness.present(wholeScreenDamage());
    expectOnlyOwnControls(bytes);
    harness.expectTerminalShowsScreen();
    for (int code = 0; code < 256; ++code) {
      // Code n is at cell n in reading order. For example, code 85 lies at row 2, column 6.
      const int cellIndex = code;
      EXPECT_EQ(harness.terminal.cell(cellIndex / 80 + 1, cellIndex % 80 + 1).glyph,
                unicodeOfCp437(static_cast<std::uint8_t>(code)))
          << "byte " << code;
    }
  }
}

class TextScrollTest : public TextDisplayTest {
 protected:
  // Every row gets its own letter and colours, so a row scrolled to the wrong place shows up as a
  // mismatch.
  void fillRows() {
    for (int row = 1; row <= kTextModeRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        harness.setText(row, column, static_cast<char>('A' + row),
                        static_cast<std::uint8_t>(row % 16), static_cast<std::uint8_t>(row % 8));
      }
    }
  }

  // Moves the model screen first, then presents damage that names the scroll window and count
  // together with the cells written afterwards.
  std::string scroll(int top, int bottom, int lines, CellRect cells) {
    harness.scrollScreen(top, bottom, lines);
    ScreenDamage damage;
    damage.scrolledRows = lines;
    damage.scrollTop = top;
    damage.scrollBottom = bottom;
    damage.cells = cells;
    return harness.present(damage);
  }
};

TEST_F(TextScrollTest, AWindowScrollMovesTheTerminalRowsAndRedrawsOnlyTheNewRow) {
  fillRows();
  presentWholeScreen();
  const std::string bytes = scroll(5, 20, 1, {20, 1, 20, 80});
  // The expected bytes set the scroll region to rows 5 to 20, scroll it by one, and reset the
  // region. The size limit proves that only the new row 20 was redrawn. Row 1 lies outside the
  // window, so no line leaves the top.
  EXPECT_EQ(bytes.rfind("\x1b[5;20r\x1b[1S\x1b[r", 0), 0u) << bytes;
  EXPECT_LT(bytes.size(), 120u);  // one blank row, not the window
  EXPECT_EQ(harness.terminal.linesScrolledOffTop(), 0);
  harness.expectTerminalShowsScreen();
}

TEST_F(TextScrollTest, AFullScreenScrollPushesTheTopLineOffAsARealScrollWould) {
  fillRows();
  presentWholeScreen();
  // A scroll of the whole screen lets the terminal push its two top lines off as a real scroll
  // would, instead of redrawing them.
  scroll(1, 25, 2, {24, 1, 25, 80});
  EXPECT_EQ(harness.terminal.linesScrolledOffTop(), 2);
  harness.expectTerminalShowsScreen();
}

TEST_F(TextScrollTest, RowsScrolledInAreRedrawnEvenWhenTheDamageLeavesThemOut) {
  fillRows();
  presentWholeScreen();
  // The damage names no cells, yet rows 9 and 10, which were scrolled in, must still be drawn.
  scroll(3, 10, 2, {});
  harness.expectTerminalShowsScreen();
}

TEST_F(TextScrollTest, AScrollOfTheWholeWindowHeightIsARedraw) {
  fillRows();
  presentWholeScreen();
  // Three lines in a three-row window leave nothing to move, so no region is set. The filled rows
  // hold only capital letters, so any r in the bytes could only come from a region.
  const std::string bytes = scroll(5, 7, 3, {5, 1, 7, 80});
  EXPECT_EQ(bytes.find('r'), std::string::npos) << bytes;
  harness.expectTerminalShowsScreen();
}

// The program only ever wrote row 25, so after the scroll rows 1 to 23 must still hold the shell's
// lines. This shows the terminal itself scrolled even though the damage names the whole window.
TEST_F(TextDisplayTest, TheShellsLinesScrollUpWithTheProgramsTextAndStay) {
  // The program prints on the bottom row of a terminal full of the shell's lines, then scrolls,
  // and the console names the whole window as redrawn.
  for (int column = 1; column <= 5; ++column) harness.setText(25, column, 'h');
  harness.present(cellsDamage(25, 1, 25, 5));
  harness.scrollScreen(1, 25, 1);
  ScreenDamage damage;
  damage.scrolledRows = 1;
  damage.scrollTop = 1;
  damage.scrollBottom = 25;
  damage.cells = {1, 1, 25, 80};
  harness.present(damage);
  harness.expectTerminalShowsScreen();
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(harness.terminal.cell(row, 1).glyph, TerminalEmulator::kShellGlyph) << row;
  }
  EXPECT_EQ(harness.terminal.cell(24, 1).glyph, U'h');
  EXPECT_EQ(harness.terminal.cell(24, 6).glyph, TerminalEmulator::kShellGlyph);
  EXPECT_EQ(harness.terminal.linesScrolledOffTop(), 1);
}

TEST(TerminalFinishTest, EndingFromTheGraphicsScreenLeavesAClearScreenInTheTerminalsColours) {
  DisplayHarness harness({80, 30});
  harness.terminal.feed(kAutowrapOff);
  harness.setText(5, 1, 'A', 15, 1);
  harness.present(cellsDamage(5, 1, 5, 1));
  // Text written before the graphics screen must not survive the finish, even though the cursor
  // passed to it is 29,30.
  harness.switchTo(DisplayMode::GraphicsMode, 15, 0);
  harness.present(wholeScreenDamage());
  const Screen chart = harness.screen;
  harness.switchTo(DisplayMode::TextMode, 7, 1);
  harness.present(wholeScreenDamage());
  // finish makes its own write, which the harness does not feed, so the test feeds its last write
  // to the emulator.
  harness.display.finish(chart, harness.screen, {29, 30});
  harness.terminal.feed(harness.sink.writes.back());

  EXPECT_FALSE(harness.terminal.onAlternateScreen());
  const TerminalEmulator::Cell& cell = harness.terminal.cell(5, 1);
  EXPECT_EQ(cell.glyph, U' ');
  EXPECT_EQ(cell.background, TerminalEmulator::kDefaultColour);
  EXPECT_EQ(harness.terminal.cursorRow(), 1);
  EXPECT_EQ(harness.terminal.cursorColumn(), 1);
}

// How a program's last text screen may stand when it ends: cleared to black with a line on it (a
// single test's score, the viewer's last words), or lines printed below the shell's own.
struct TextEndingCase {
  const char* name;
  bool clearedToBlack;
  TextPosition shellLinesEnd;  // {1, 1}: the shell left no lines above the program
  // Text printed on the program's screen, each string starting at its row and column.
  std::vector<std::pair<TextPosition, std::string>> printed;
  // The console's cursor as passed to finish; column 1 is always expected afterwards.
  TextPosition cursor;
};

// Cells are judged region by region. Rows above shellLinesEnd keep the shell's glyph. Up to a
// row's last non-blank program character, cells keep the program's background, and past it they
// fall back to the terminal's default colour.
TEST(TerminalFinishTest, WhatFollowsTheProgramsTextIsInTheTerminalsOwnColours) {
  const TextEndingCase cases[] = {
      {"a score line on a cleared screen",
       true,
       {1, 1},
       {{{1, 1}, "*** Video Card Score: 1234"}},
       {2, 1}},
      {"the viewer stopped with Escape", true, {1, 1}, {{{1, 1}, "*** Aborted by user."}}, {3, 1}},
      {"lines printed below the shell's",
       false,
       {5, 1},
       {{{6, 21}, "Command Line Help"}, {{8, 10}, "Syntax: -Command"}},
       {9, 1}},
  };
  for (const TextEndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayHarness harness({80, 30});
    harness.terminal.feed(kAutowrapOff);
    harness.display.keepEarlierLines(c.shellLinesEnd);
    if (c.clearedToBlack) {
      for (int row = 1; row <= kTextModeRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) harness.setText(row, column, ' ');
      }
    }
    for (const auto& [at, text] : c.printed) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        // Foregrounds alternate 7 and 15 character by character, so colour changes run all along
        // the printed text.
        harness.setText(at.row, at.column + static_cast<int>(i), text[i], i % 2 == 0 ? 7 : 15);
      }
    }
    harness.present(wholeScreenDamage());
    harness.display.finish(harness.screen, harness.screen, c.cursor);
    harness.terminal.feed(harness.sink.writes.back());
    // The emulator records no sequence it could not take in.
    EXPECT_EQ(harness.terminal.unexpected(), "");

    int wrong = 0;
    std::string firstWrong;
    // Counts wrong cells but records only the first one, so a failure gives a single readable
    // place.
    const auto expectCell = [&](bool right, int row, int column) {
      if (right || ++wrong > 1) return;
      firstWrong = std::to_string(row) + "," + std::to_string(column) + " in row '" +
                   harness.terminal.rowText(row) + "'";
    };
    for (int row = 1; row <= 30; ++row) {
      int lastText = 0;
      // Rows 26 to 30 lie outside the program's screen, so lastText stays 0 there and every cell
      // in them must be in the default colour.
      for (int column = 1; row <= kTextModeRows && column <= kScreenColumns; ++column) {
        const Cell& cell = harness.screen.cell(row, column);
        if (cell.holdsText && cell.character != ' ') lastText = column;
      }
      for (int column = 1; column <= 80; ++column) {
        const TerminalEmulator::Cell& shown = harness.terminal.cell(row, column);
        const Cell* cell = row <= kTextModeRows ? &harness.screen.cell(row, column) : nullptr;
        if (row < c.shellLinesEnd.row) {
          expectCell(shown.glyph == TerminalEmulator::kShellGlyph, row, column);
        } else if (column <= lastText) {
          // cell is never null here, because column <= lastText only holds when lastText > 0,
          // which needs row <= 25.
          expectCell(!cell->holdsText || shown.background == cell->background, row, column);
        } else {
          expectCell(shown.background == TerminalEmulator::kDefaultColour, row, column);
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "first at " << firstWrong;
    EXPECT_EQ(harness.terminal.cursorRow(), c.cursor.row);
    EXPECT_EQ(harness.terminal.cursorColumn(), 1);
  }
}

TEST(TerminalFinishTest, ACursorBelowAShortTerminalStartsTheNextLineBelowTheLastRow) {
  DisplayHarness harness({80, 24});
  harness.terminal.feed(kAutowrapOff);
  harness.setText(24, 1, 'x');
  harness.present(cellsDamage(24, 1, 24, 1));
  // Cursor row 25 lies below the 24-row terminal, so the terminal scrolls once, the cursor stays
  // at row 24, and the x at row 24 ends up on row 23.
  harness.display.finish(harness.screen, harness.screen, {25, 1});
  harness.terminal.feed(harness.sink.writes.back());
  EXPECT_EQ(harness.terminal.cursorRow(), 24);
  EXPECT_EQ(harness.terminal.cell(23, 1).glyph, U'x') << "the last line moved up, kept";
}

// A 70x20 terminal shows only what fits: presents must not wrap the cut-off columns, a scroll of
// the whole screen still pushes a line off, and finish names the size in a single write.
TEST(TerminalSmallTest, ATooSmallTerminalIsClippedNeverWrappedAndToldOnceAtTheEnd) {
  DisplayHarness harness({70, 20});
  harness.terminal.feed(kAutowrapOff);
  for (int row = 1; row <= kTextModeRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      harness.setText(row, column, static_cast<char>('0' + column % 10), 7,
                      static_cast<std::uint8_t>(row % 8));
    }
  }
  harness.present(wholeScreenDamage());
  harness.expectTerminalShowsScreen();

  harness.scrollScreen(1, 25, 1);
  ScreenDamage damage;
  damage.scrolledRows = 1;
  damage.scrollBottom = 25;
  damage.cells = {25, 1, 25, 80};
  harness.present(damage);
  harness.expectTerminalShowsScreen();
  EXPECT_EQ(harness.terminal.linesScrolledOffTop(), 1);

  // Clearing the writes here leaves finish's output as the only write counted.
  harness.sink.writes.clear();
  harness.display.finish(harness.screen, harness.screen, {25, 1});
  ASSERT_EQ(harness.sink.writes.size(), 1u);
  const std::string notice =
      "keldoran: the terminal (70x20) is smaller than the 80x25 screen; parts were not shown.";
  const std::string& last = harness.sink.writes[0];
  EXPECT_NE(last.find(notice), std::string::npos) << last;
  // The first and last places match, so the notice appears exactly once.
  EXPECT_EQ(last.find(notice), last.rfind(notice));
}

TEST_F(TextDisplayTest, FinishPutsTheCursorWhereTheConsoleHasItAndGivesTheTerminalBack) {
  presentWholeScreen();
  harness.present(wholeScreenDamage());
  // Hides the cursor so the test can see finish turn it back on, along with autowrap and plain
  // colours.
  harness.terminal.feed("\x1b[?25l");
  const std::size_t before = harness.sink.writes.size();
  harness.display.finish(harness.screen, harness.screen, {12, 1});
  ASSERT_EQ(harness.sink.writes.size(), before + 1);
  const std::string& bytes = harness.sink.writes.back();
  harness.terminal.feed(bytes);
  EXPECT_EQ(harness.terminal.cursorRow(), 12);
  EXPECT_EQ(harness.terminal.cursorColumn(), 1);
  EXPECT_TRUE(harness.terminal.autowrap());
  EXPECT_TRUE(harness.terminal.cursorVisible());
  EXPECT_NE(bytes.find("\x1b[0m"), std::string::npos);
  EXPECT_EQ(bytes.find("smaller"), std::string::npos);
}

TEST_F(TextDisplayTest, FinishAfterTextOnTheCursorRowStartsTheNextLine) {
  presentWholeScreen();
  // Column 7 means the console's cursor sits after text on row 12, so finish starts row 13 rather
  // than writing over that text.
  harness.display.finish(harness.screen, harness.screen, {12, 7});
  harness.terminal.feed(harness.sink.writes.back());
  EXPECT_EQ(harness.terminal.cursorRow(), 13);
  EXPECT_EQ(harness.terminal.cursorColumn(), 1);
}

// Random writes and scrolls: after every present the terminal shows the screen.
TEST(TerminalConsistencyTest, TheTerminalAlwaysShowsTheScreen) {
  const TerminalSize sizes[] = {{80, 25}, {120, 40}, {70, 20}, {80, 10}};
  for (const TerminalSize size : sizes) {
    for (ColourDepth depth : {ColourDepth::Ansi16, ColourDepth::TrueColour}) {
      SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
      DisplayHarness harness(size, depth);
      harness.terminal.feed(kAutowrapOff);
      // The seed comes from the size, so each run is the same. For example, 80x25 gives 80025.
      std::mt19937 random(size.columns * 1000 + size.rows);
      auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
      };
      harness.present(wholeScreenDamage());
      // Stops at the first failed present, so one fault does not bury the log under hundreds of
      // repeats.
      for (int step = 0; step < 300 && !::testing::Test::HasFailure(); ++step) {
        ScreenDamage damage;
        // About one step in five scrolls. The model moves by at most the window's height, while
        // the damage keeps the raw count, so the display also meets counts taller than the window,
        // such as 3 lines in row 25 alone.
        if (pick(0, 4) == 0) {
          damage.scrollTop = pick(1, 25);
          damage.scrollBottom = pick(damage.scrollTop, 25);
          damage.scrolledRows = pick(1, 3);
          harness.scrollScreen(
              damage.scrollTop, damage.scrollBottom,
              std::min(damage.scrolledRows, damage.scrollBottom - damage.scrollTop + 1));
        }
        const int row = pick(1, 25);
        const int column = pick(1, 80);
        const int length = pick(1, 100);
        int r = row;
        int c = column;
        // A run of up to 100 bytes wraps at column 80 and stops once it passes row 25.
        for (int i = 0; i < length && r <= 25; ++i) {
          harness.setText(r, c, static_cast<char>(pick(0, 255)),
                          static_cast<std::uint8_t>(pick(0, 15)),
                          static_cast<std::uint8_t>(pick(0, 7)));
          if (++c > 80) {
            c = 1;
            ++r;
          }
        }
        // A run can leave r at 26, as in 10 cells from 25,75, which write 6 cells. The min keeps
        // the damage on the screen, and the damage covers whole rows from the first row to the
        // last.
        damage.cells = {row, 1, std::min(r, 25), 80};
        harness.present(damage);
        harness.expectTerminalShowsScreen();
      }
    }
  }
}

}  // namespace
}  // namespace keldoran::test
