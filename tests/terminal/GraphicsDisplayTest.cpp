/*
 * Tests how the display shows the pixel screen on a character terminal: pixels become block
 * characters such as U+2580, printed glyphs show as their own characters, and only changed cells
 * are sent. SetUp enters graphics mode and checks that the whole screen reached the alternate
 * screen. Further tests cover frames held back until shown, scrolls sent as terminal scroll
 * regions, and the return to text mode. The rest cover terminals too short or too narrow for 80 by
 * 30, which fold screen rows and may end with a notice.
 */
#include <gtest/gtest.h>

#include <string>

#include "DisplayHarness.h"

namespace keldoran::test {
namespace {

class GraphicsDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.terminal.feed("\x1b[?7l");
    harness.switchTo(DisplayMode::GraphicsMode, 15, 0);
    const std::string bytes = harness.present(wholeScreenDamage());
    // rfind(prefix, 0) == 0 means the output begins with the prefix, here the switch to the
    // alternate screen.
    EXPECT_EQ(bytes.rfind("\x1b[?1049h", 0), 0u);
    EXPECT_TRUE(harness.terminal.onAlternateScreen());
    harness.expectTerminalShowsScreen();
  }

  void horizontalLine(int y, int left, int right, std::uint8_t colour) {
    for (int x = left; x <= right; ++x) harness.screen.pixels().set(x, y, colour);
  }

  // 80 by 30 matches the screen's cells exactly, so nothing has to fold.
  DisplayHarness harness{{80, 30}};
};

TEST_F(GraphicsDisplayTest, OnlyTheCellWhosePixelsChangedIsSent) {
  // Cell 10,5 spans x 32..39 and y 144..159.
  horizontalLine(146, 32, 39, 15);
  // y 146 lies in the upper half, 144 to 151, of cell 10,5, so only that cell is sent, in one
  // write: cursor move, colour, then U+2580.
  EXPECT_EQ(harness.present(pixelDamage({0, 0, 639, 479})), "\x1b[10;5H\x1b[97m\u2580");
  EXPECT_EQ(harness.writesOfLastPresent, 1u);

  // The same damage over unchanged pixels sends nothing.
  EXPECT_EQ(harness.present(pixelDamage({0, 0, 639, 479})), "");

  horizontalLine(146, 32, 39, 0);
  harness.screen.pixels().set(35, 150, 15);  // a stray pixel alone changes nothing shown
  // The expected bytes step back one column from where the last write left the cursor and write a
  // blank, because the stray pixel alone leaves the cell blank.
  EXPECT_EQ(harness.present(pixelDamage({32, 144, 39, 159})), "\b ");
  harness.expectTerminalShowsScreen();
}

// Pixels drawn within one refresh of the terminal reach it together, once, where they ended.
TEST_F(GraphicsDisplayTest, PixelsDrawnWithinARefreshAreSentTogetherWhenShown) {
  const std::size_t writes = harness.sink.writes.size();
  horizontalLine(146, 32, 39, 15);
  // display.present is called directly, so held frames are not forced out and the sink gets no
  // write yet.
  harness.display.present(harness.screen, pixelDamage({32, 146, 39, 146}), {});
  horizontalLine(290, 96, 103, 12);  // the upper half of cell 19,13
  harness.display.present(harness.screen, pixelDamage({96, 290, 103, 290}), {});
  horizontalLine(146, 32, 39, 0);  // taken back before it was sent
  harness.display.present(harness.screen, pixelDamage({32, 146, 39, 146}), {});
  EXPECT_EQ(harness.sink.writes.size(), writes);

  // showHeldBack sends the net result once: only cell 19,13, because x 96 to 103 is column 13 and
  // y 290 lies in the upper half of row 19, which spans 288 to 303.
  harness.display.showHeldBack(harness.screen);
  ASSERT_EQ(harness.sink.writes.size(), writes + 1);
  EXPECT_EQ(harness.sink.writes.back(), "\x1b[19;13H\x1b[91m\u2580");
  harness.terminal.feed(harness.sink.writes.back());
  harness.expectTerminalShowsScreen();
}

TEST_F(GraphicsDisplayTest, ALongLineRedrawsOnlyTheCellsItCrosses) {
  // y = x * 479 / 639 runs corner to corner, crossing one or two cell rows in each column.
  for (int x = 0; x < kScreenWidth; ++x) harness.screen.pixels().set(x, x * 479 / 639, 14);
  const std::string bytes = harness.present(pixelDamage({0, 0, 639, 479}));
  harness.expectTerminalShowsScreen();
  // The bound of 1920 bytes is twelve bytes for each of two cells in 80 columns.
  EXPECT_LT(bytes.size(), 80u * 2 * 12);  // a couple of cells per column, not the screen
}

TEST_F(GraphicsDisplayTest, PrintedTextShowsAsCharacters) {
  harness.printGlyph(2, 3, 'K', 14);
  harness.printGlyph(2, 4, 'x', 14);
  const std::string bytes = harness.present(cellsDamage(2, 3, 2, 4));
  EXPECT_EQ(harness.terminal.cell(2, 3).glyph, U'K');
  EXPECT_EQ(harness.terminal.cell(2, 4).glyph, U'x');
  harness.expectTerminalShowsScreen();
}

TEST_F(GraphicsDisplayTest, AScrolledTextLineMovesTheTerminalRowsInsteadOfRedrawing) {
  for (int row = 1; row <= 15; ++row) {
    for (int column = 1; column <= 40; ++column)
      harness.printGlyph(row, column, 'a' + row % 26, 10);
  }
  // These lines start at y 300, below row 15, so the scroll of rows 1 to 15 must leave them in
  // place.
  for (int y = 300; y < 480; y += 7) horizontalLine(y, 0, 639, 9);  // drawing below the window
  harness.present(pixelDamage({0, 0, 639, 479}));
  harness.expectTerminalShowsScreen();

  harness.scrollScreen(1, 15, 1);
  for (int column = 1; column <= 40; ++column) harness.printGlyph(15, column, 'Z', 12);
  ScreenDamage damage;
  damage.scrolledRows = 1;
  damage.scrollTop = 1;
  damage.scrollBottom = 15;
  damage.cells = {15, 1, 15, 80};
  damage.pixels = pixelsOf(damage.cells);
  const std::string bytes = harness.present(damage);
  // The output must start by setting rows 1 to 15 as the scroll region, scrolling up one line and
  // resetting the region; with under 200 bytes, only the new row 15 can be redrawn after that.
  EXPECT_EQ(bytes.rfind("\x1b[1;15r\x1b[1S\x1b[r", 0), 0u) << bytes;
  EXPECT_LT(bytes.size(), 200u);
  harness.expectTerminalShowsScreen();

  // The kept pixels moved too: a later change elsewhere resends only itself.
  harness.screen.pixels().set(0, 0, 0);
  horizontalLine(5, 640 - 8, 639, 13);
  // The output must start with a cursor move to 1,80, since x 632 to 639 at y 5 falls in that
  // cell; any other cell resent first would show the kept pixels had not moved.
  EXPECT_EQ(harness.present(pixelDamage({0, 0, 639, 479})).find("\x1b[1;80H"), 0u);
  harness.expectTerminalShowsScreen();
}

TEST_F(GraphicsDisplayTest, LeavingGraphicsReturnsToTheNormalScreenAndDrawsTheTextScreen) {
  harness.switchTo(DisplayMode::TextMode, 7, 0);
  harness.setText(1, 1, 'T');
  const std::string bytes = harness.present(wholeScreenDamage());
  EXPECT_EQ(bytes.rfind("\x1b[?1049l", 0), 0u);
  EXPECT_FALSE(harness.terminal.onAlternateScreen());
  harness.expectTerminalShowsScreen();
}

TEST_F(GraphicsDisplayTest, FinishLeavesTheAlternateScreen) {
  // finish bypasses harness.present, so its last write is fed to the emulator by hand.
  harness.display.finish(harness.screen, harness.screen, {1, 1});
  harness.terminal.feed(harness.sink.writes.back());
  EXPECT_FALSE(harness.terminal.onAlternateScreen());
}

// The chart's text rows with drawing between them, printed as the console prints.
void drawChartLikeScreen(DisplayHarness& harness) {
  // Fills every pixel with colour 1 and draws two axes, at x 130 and y 380, before printing the
  // text rows.
  harness.switchTo(DisplayMode::GraphicsMode, 15, 0);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) harness.screen.pixels().set(x, y, 1);
  }
  for (int y = 70; y <= 380; ++y) harness.screen.pixels().set(130, y, 7);
  for (int x = 130; x <= 630; ++x) harness.screen.pixels().set(x, 380, 7);
  // Seventeen text rows with gaps between them, each printing 'A' + row in columns 2 to 14, so
  // every row reads differently.
  for (int row : {3, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 22, 23, 25, 27, 28, 29}) {
    for (int column = 2; column <= 14; ++column) harness.printGlyph(row, column, 'A' + row, 14);
  }
}

TEST(GraphicsSmallTest, AShortTerminalFoldsTheDrawingAndKeepsEveryTextRow) {
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    // Neither 24 nor 25 rows can hold 30 screen rows, so the fold must merge rows while still
    // giving each text row its own terminal row.
    DisplayHarness harness({80, rows});
    harness.terminal.feed("\x1b[?7l");
    drawChartLikeScreen(harness);
    harness.present(wholeScreenDamage());
    harness.expectTerminalShowsScreen();
    // Every text row reads on some terminal row, in order.
    int lastRow = 0;
    for (int row : {3, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 22, 23, 25, 27, 28, 29}) {
      // Maps a screen row to the terminal row that shows it; each must be strictly greater than
      // the last, so order is kept.
      const int shownOn = harness.display.rowFold().terminalRowOf[row];
      ASSERT_GT(shownOn, lastRow) << "screen row " << row;
      ASSERT_LE(shownOn, rows);
      EXPECT_EQ(harness.terminal.cell(shownOn, 2).glyph, static_cast<char32_t>('A' + row));
      lastRow = shownOn;
    }
    // Text printed later redraws the fold, and only what changed is sent.
    harness.printGlyph(29, 40, 'Z', 12);
    harness.present(cellsDamage(29, 40, 29, 40));
    harness.expectTerminalShowsScreen();
    // Full-screen damage over pixels that have not changed sends under 20 bytes.
    EXPECT_LT(harness.present(pixelDamage({0, 0, 639, 479})).size(), 20u);

    harness.switchTo(DisplayMode::TextMode, 7, 0);
    harness.present(wholeScreenDamage());
    harness.display.finish(harness.screen, harness.screen, {1, 1});
    EXPECT_EQ(harness.sink.writes.back().find("smaller"), std::string::npos)
        << "nothing was lost, so no notice";
  }
}

TEST(GraphicsSmallTest, ScrollingOnAFoldedScreenMovesTheRowsShownOneToOne) {
  DisplayHarness harness({80, 24});
  harness.terminal.feed("\x1b[?7l");
  harness.switchTo(DisplayMode::GraphicsMode, 15, 0);
  // Text on every row, as the video test's scrolling lines leave it: the bottom rows fold away.
  for (int row = 1; row <= 30; ++row) {
    for (int column = 1; column <= 40; ++column)
      harness.printGlyph(row, column, 'a' + row % 26, 10);
  }
  harness.present(wholeScreenDamage());
  harness.expectTerminalShowsScreen();

  harness.scrollScreen(1, 30, 1);
  for (int column = 1; column <= 40; ++column) harness.printGlyph(30, column, 'Z', 12);
  ScreenDamage damage;
  damage.scrolledRows = 1;
  damage.scrollTop = 1;
  damage.scrollBottom = 30;
  damage.cells = {1, 1, 30, 80};
  damage.pixels = pixelsOf(damage.cells);
  const std::string bytes = harness.present(damage);
  // Only terminal rows 1 to 24 exist, so the region is 1 to 24 rather than 1 to 30.
  EXPECT_EQ(bytes.rfind("\x1b[1;24r\x1b[1S\x1b[r", 0), 0u) << bytes;
  EXPECT_LT(bytes.size(), 400u) << "only the row scrolled in is drawn";
  harness.expectTerminalShowsScreen();

  // A scroll across merged rows cannot move terminal rows: they are drawn again instead.
  drawChartLikeScreen(harness);
  harness.present(wholeScreenDamage());
  harness.scrollScreen(1, 30, 2);
  damage.scrolledRows = 2;
  harness.present(damage);
  harness.expectTerminalShowsScreen();
}

TEST(GraphicsSmallTest, TheNoticeComesOnlyWhenTextOrDrawingIsLost) {
  struct Case {
    TerminalSize size;
    const char* notice;
  };
  // Each size loses something: 12 rows cannot give the 17 text rows a row each, and 70 columns cut
  // off drawing that reaches x 630.
  for (const Case& lost : {Case{{80, 12}, "(80x12) is smaller than the 80x30 screen"},
                           Case{{70, 30}, "(70x30) is smaller than the 80x30 screen"}}) {
    DisplayHarness harness(lost.size);
    harness.terminal.feed("\x1b[?7l");
    drawChartLikeScreen(harness);
    harness.present(wholeScreenDamage());
    harness.expectTerminalShowsScreen();
    harness.display.finish(harness.screen, harness.screen, {1, 1});
    EXPECT_NE(harness.sink.writes.back().find(lost.notice), std::string::npos)
        << harness.sink.writes.back();
  }
}

}  // namespace
}  // namespace keldoran::test
