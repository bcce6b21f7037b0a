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
    EXPECT_EQ(bytes.rfind("\x1b[?1049h", 0), 0u);
    EXPECT_TRUE(harness.terminal.onAlternateScreen());
    harness.expectTerminalShowsScreen();
  }

  void horizontalLine(int y, int left, int right, std::uint8_t colour) {
    for (int x = left; x <= right; ++x) harness.screen.pixels().set(x, y, colour);
  }

  DisplayHarness harness{{80, 30}};
};

TEST_F(GraphicsDisplayTest, OnlyTheCellWhosePixelsChangedIsSent) {
  // Cell 10,5 spans x 32..39 and y 144..159.
  horizontalLine(146, 32, 39, 15);
  EXPECT_EQ(harness.present(pixelDamage({0, 0, 639, 479})), "\x1b[10;5H\x1b[97m\u2580");
  EXPECT_EQ(harness.writesOfLastPresent, 1u);

  EXPECT_EQ(harness.present(pixelDamage({0, 0, 639, 479})), "");

  horizontalLine(146, 32, 39, 0);
  harness.screen.pixels().set(35, 150, 15);  // a stray pixel alone changes nothing shown
  EXPECT_EQ(harness.present(pixelDamage({32, 144, 39, 159})), "\b ");
  harness.expectTerminalShowsScreen();
}

TEST_F(GraphicsDisplayTest, ALongLineRedrawsOnlyTheCellsItCrosses) {
  for (int x = 0; x < kScreenWidth; ++x) harness.screen.pixels().set(x, x * 479 / 639, 14);
  const std::string bytes = harness.present(pixelDamage({0, 0, 639, 479}));
  harness.expectTerminalShowsScreen();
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
  EXPECT_EQ(bytes.rfind("\x1b[1;15r\x1b[1S\x1b[r", 0), 0u) << bytes;
  EXPECT_LT(bytes.size(), 200u);
  harness.expectTerminalShowsScreen();

  // The kept pixels moved too: a later change elsewhere resends only itself.
  harness.screen.pixels().set(0, 0, 0);
  horizontalLine(5, 640 - 8, 639, 13);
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
  harness.display.finish(harness.screen, harness.screen, {1, 1});
  harness.terminal.feed(harness.sink.writes.back());
  EXPECT_FALSE(harness.terminal.onAlternateScreen());
}

TEST(GraphicsSmallTest, ATerminalOfTwentyFiveRowsClipsTheGraphicsScreen) {
  DisplayHarness harness({80, 25});
  harness.terminal.feed("\x1b[?7l");
  harness.switchTo(DisplayMode::GraphicsMode, 15, 0);
  for (int y = 0; y < kScreenHeight; ++y) harness.screen.pixels().set(y % 640, y, 12);
  harness.present(wholeScreenDamage());
  harness.expectTerminalShowsScreen();
  harness.scrollScreen(1, 30, 1);
  ScreenDamage damage;
  damage.scrolledRows = 1;
  damage.scrollBottom = 30;
  damage.cells = {30, 1, 30, 80};
  harness.present(damage);
  harness.expectTerminalShowsScreen();

  harness.switchTo(DisplayMode::TextMode, 7, 0);
  harness.present(wholeScreenDamage());
  harness.display.finish(harness.screen, harness.screen, {1, 1});
  EXPECT_NE(harness.sink.writes.back().find("(80x25) is smaller than the 80x30 screen"),
            std::string::npos);
}

}  // namespace
}  // namespace keldoran::test
