/*
 * Checks the console's text screen on the in-memory host: wrapping at column 80, scrolling inside
 * a text window, clearing, the limits on cursor and window, number formats, raw control bytes and
 * mode changes. The fixture arms a trap that records error codes into failures and starts in text
 * mode, 80 columns by 25 rows, read back row by row through host.row. Cases that expect a failure
 * each build a fresh host and their own record, so one case's error cannot leak into the next.
 */
#include <gtest/gtest.h>

#include "MemoryHost.h"

namespace keldoran {
namespace {

using test::MemoryHost;

class ConsoleTextTest : public ::testing::Test {
 protected:
  ConsoleTextTest() {
    test::armRecordingTrap(console(), failures);
    console().selectMode(DisplayMode::TextMode);
  }
  Console& console() { return host.console(); }
  std::string row(int r) { return host.row(r); }

  MemoryHost host;
  // Error codes the trap has recorded, in order.
  std::vector<ErrorCode> failures;
};

TEST_F(ConsoleTextTest, PrintingColumn80SetsPendingWrapAndTheNextCharacterWraps) {
  console().printText(std::string(80, 'a'));
  // Eighty characters leave the cursor on column 80 with a wrap pending. The wrap happens only
  // when the next character comes: b lands at 2,1 and the cursor moves to 2,2.
  EXPECT_EQ(console().cursor(), (TextPosition{1, 80}));
  EXPECT_TRUE(console().pendingWrap());
  console().printText("b");
  EXPECT_EQ(row(2).substr(0, 1), "b");
  EXPECT_EQ(console().cursor(), (TextPosition{2, 2}));
}

TEST_F(ConsoleTextTest, LineEndAfterAFullRowMovesOneRowNotTwo) {
  console().printText(std::string(80, 'a'), LineEnd::End);
  // The line end takes up the pending wrap, so the cursor reaches row 2, not row 3.
  EXPECT_EQ(console().cursor(), (TextPosition{2, 1}));
  EXPECT_FALSE(console().pendingWrap());
}

TEST_F(ConsoleTextTest, ScrollingInsideAWindowLeavesOtherRowsAlone) {
  console().moveCursor(1, 1);
  console().printText("above");
  console().moveCursor(25, 1);
  console().printText("status");
  console().setTextWindow(5, 10);
  for (int line = 0; line < 7; ++line)
    console().printText("line " + std::to_string(line), LineEnd::End);
  EXPECT_EQ(row(1).substr(0, 5), "above");
  EXPECT_EQ(row(25).substr(0, 6), "status");
  EXPECT_EQ(row(5).substr(0, 6), "line 2");
  EXPECT_EQ(row(9).substr(0, 6), "line 6");
  EXPECT_EQ(row(10), std::string(80, ' '));
  EXPECT_EQ(row(4), std::string(80, ' '));
  EXPECT_EQ(console().cursor(), (TextPosition{10, 1}));
}

TEST_F(ConsoleTextTest, FullRowOnTheBottomRowThenLineEndScrollsOnce) {
  console().moveCursor(24, 1);
  console().printText("keep");
  console().moveCursor(25, 1);
  console().printText(std::string(80, 'z'), LineEnd::End);
  // The pending wrap and the line end together scroll once, moving keep from row 24 to 23.
  EXPECT_EQ(row(23).substr(0, 4), "keep");
  EXPECT_EQ(row(24), std::string(80, 'z'));
  EXPECT_EQ(row(25), std::string(80, ' '));
}

TEST_F(ConsoleTextTest, ClearScreenBlanksOnlyTheWindowInTheCurrentColours) {
  console().printText("top");
  console().setTextWindow(3, 4);
  console().setColors(Colour::Yellow, Colour::Blue);
  console().clearScreen();
  EXPECT_EQ(row(1).substr(0, 3), "top");
  // Row 3 inside the window takes the blue background, read as 1, while row 5 below it keeps 0;
  // the cursor goes to the window's top row.
  EXPECT_EQ(console().screen().cell(3, 1).background, 1);
  EXPECT_EQ(console().screen().cell(5, 1).background, 0);
  EXPECT_EQ(console().cursor(), (TextPosition{3, 1}));
}

struct CursorCase {
  int windowTop;
  int windowBottom;
  int row;
  int column;
  bool fails;
};

TEST_F(ConsoleTextTest, MoveCursorAcceptsTheWindowAndTheLastRowOnly) {
  // Each case gives the window, the target position and whether moveCursor must fail. Row 25 is
  // accepted even outside a 5 to 10 window, while rows 4 and 11, columns 0 and 81 and row 26 fail.
  const CursorCase cases[] = {
      {1, 25, 25, 80, false}, {1, 25, 1, 1, false}, {5, 10, 4, 1, true},  {5, 10, 11, 1, true},
      {5, 10, 25, 1, false},  {1, 25, 1, 0, true},  {1, 25, 1, 81, true}, {1, 25, 26, 1, true},
  };
  for (const CursorCase& c : cases) {
    MemoryHost fresh;
    std::vector<ErrorCode> seen;
    test::armRecordingTrap(fresh.console(), seen);
    fresh.runProgram([&] {
      fresh.console().setTextWindow(c.windowTop, c.windowBottom);
      fresh.console().moveCursor(c.row, c.column);
    });
    EXPECT_EQ(seen.size(), c.fails ? 1u : 0u) << c.row << "," << c.column;
    if (c.fails) {
      EXPECT_EQ(seen.front(), ErrorCode::IllegalFunctionCall);
    }
  }
}

TEST_F(ConsoleTextTest, SetTextWindowOutsideTheScreenFailsWith5) {
  for (auto [top, bottom] : {std::pair{0, 5}, {6, 5}, {1, 26}}) {
    MemoryHost fresh;
    std::vector<ErrorCode> seen;
    test::armRecordingTrap(fresh.console(), seen);
    // A top of 0, a top below the bottom, or a bottom past 25 records one IllegalFunctionCall and
    // ends the run.
    EXPECT_TRUE(fresh.runProgram([&] { fresh.console().setTextWindow(top, bottom); }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front(), ErrorCode::IllegalFunctionCall);
  }
}

TEST_F(ConsoleTextTest, NumberFormats) {
  const std::pair<double, std::string> numbers[] = {
      {1037, " 1037 "}, {-1, "-1 "}, {0, " 0 "}, {9999999, " 9999999 "}};
  for (const auto& [value, text] : numbers) {
    console().moveCursor(1, 1);
    console().printNumber(value);
    EXPECT_EQ(row(1).substr(0, text.size()), text) << value;
  }
  const std::pair<double, std::string> fixed[] = {
      {0.137, "   0.14"}, {1000.11, "1000.11"}, {0.0, "   0.00"}, {25.5, "  25.50"}};
  for (const auto& [value, text] : fixed) {
    console().moveCursor(1, 1);
    console().printFixed(value);
    EXPECT_EQ(row(1).substr(0, 7), text) << value;
  }
}

TEST_F(ConsoleTextTest, ControlBytesArePrintedAsCharactersNotActedOn) {
  console().printText(std::string("a\r\nb\x1b", 5));
  // CR, LF and ESC fill cells like any other character, each moving the cursor one column, to 1,6.
  EXPECT_EQ(row(1).substr(0, 5), std::string("a\r\nb\x1b", 5));
  EXPECT_EQ(console().cursor(), (TextPosition{1, 6}));
}

TEST_F(ConsoleTextTest, OperationsThatChangeNothingVisiblePresentNothing) {
  const std::size_t before = host.display.presents.size();
  console().setColors(Colour::Cyan, Colour::Blue);
  console().moveCursor(4, 4);
  console().printText("");
  // Colour changes, cursor moves and empty text send no frame to the display.
  EXPECT_EQ(host.display.presents.size(), before);
}

TEST_F(ConsoleTextTest, SelectModeResetsWindowCursorAndClears) {
  console().printText("x");
  console().setTextWindow(3, 9);
  console().selectMode(DisplayMode::GraphicsMode);
  EXPECT_EQ(console().windowTop(), 1);
  // Each selectMode resets the window to the whole screen, 30 rows in graphics and 25 in text,
  // puts the cursor at 1,1 and clears.
  EXPECT_EQ(console().windowBottom(), 30);
  EXPECT_EQ(console().cursor(), (TextPosition{1, 1}));
  console().selectMode(DisplayMode::TextMode);
  EXPECT_EQ(console().windowBottom(), 25);
  EXPECT_EQ(row(1), std::string(80, ' '));
}

TEST(ConsoleCommandTail, DropsLeadingBlanksKeepsTrailingOnesAndUpperCases) {
  ConsoleSettings settings;
  settings.commandLine = "   -cpu  x ";
  MemoryHost host(settings);
  // The leading blanks go, the inner and trailing blanks stay, and letters are upper-cased.
  EXPECT_EQ(host.console().commandTail(), "-CPU  X ");
}

TEST(ConsoleEndProgram, ReturnsToTheStartingModeAndHandsOverTheFinalScreen) {
  MemoryHost host;
  host.console().selectMode(DisplayMode::GraphicsMode);
  host.console().printText("chart");
  EXPECT_TRUE(host.runProgram([&] { host.console().endProgram(); }));
  EXPECT_TRUE(host.display.finished);
  // The display keeps the graphics screen that stood at the end, while the console itself returns
  // to text mode.
  EXPECT_EQ(host.display.lastScreen.mode(), DisplayMode::GraphicsMode);
  EXPECT_EQ(host.console().screen().mode(), DisplayMode::TextMode);
}

}  // namespace
}  // namespace keldoran
