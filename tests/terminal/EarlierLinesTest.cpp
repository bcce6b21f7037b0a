/*
 * Checks that the lines the shell left above the program's starting cursor move into the
 * emulator's scrollback rather than being blanked once the program's screens need their rows. Each
 * test prints numbered shell lines and tells the display where the cursor stood with
 * keepEarlierLines. It then prints, scrolls or clears, and compares the scrollback with the lines
 * expected there, in order and without repeats.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayHarness.h"

namespace keldoran::test {
namespace {

// The shell's lines stand above the cursor when the program starts; no screen may blank them.
class EarlierLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { harness.terminal.feed("\x1b[?7l"); }

  // The shell printed "shell-1".. on rows 1..lastRow of an otherwise blank terminal.
  void shellPrinted(int lastRow) {
    // The emulator is cleared first, so every row after lastRow is blank.
    harness.terminal.feed("\x1b[2J");
    for (int row = 1; row <= lastRow; ++row) {
      harness.terminal.feed("\x1b[" + std::to_string(row) + ";1H" + shellLine(row));
    }
  }
  static std::string shellLine(int number) { return "shell-" + std::to_string(number); }
  static std::vector<std::string> shellLines(int count) {
    std::vector<std::string> lines;
    for (int number = 1; number <= count; ++number) lines.push_back(shellLine(number));
    return lines;
  }

  void print(int row, int column, const std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      harness.setText(row, column + static_cast<int>(at), text[at]);
    }
    // The damage spans exactly the printed characters: "notice" at 11,1 names cells 11,1 to 11,6.
    harness.present(cellsDamage(row, column, row, column + static_cast<int>(text.size()) - 1));
  }

  // As clearScreen does with the whole screen as its window.
  void clearWholeScreen(std::uint8_t background) {
    // Every cell of every text row is set, so the presented damage covers the whole text screen.
    for (int row = 1; row <= kTextModeRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        harness.setText(row, column, ' ', 7, background);
      }
    }
    harness.present(cellsDamage(1, 1, kTextModeRows, kScreenColumns));
    harness.expectTerminalShowsScreen();
  }

  std::vector<std::string> scrollback() const {
    std::vector<std::string> lines;
    for (const std::string& line : harness.terminal.scrollback()) {
      // Trailing spaces are cut; for an all-blank line find_last_not_of gives npos, and npos + 1
      // wraps to 0, an empty string.
      lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    return lines;
  }

  DisplayHarness harness;
};

TEST_F(EarlierLinesTest, AScreenThatTakesTheWholeTerminalPushesThemIntoTheScrollbackFirst) {
  shellPrinted(24);
  // The cursor stands on row 25, just below the 24 shell lines, so the program's screen begins
  // where the shell's text ends.
  harness.display.keepEarlierLines({25, 1});
  clearWholeScreen(1);
  EXPECT_EQ(scrollback(), shellLines(24));
  // From then on the terminal holds the program's own screens, overwritten as they always were.
  clearWholeScreen(2);
  // The second clear pushes nothing further: the shell's lines went up once, and the program's
  // rows are overwritten in place.
  EXPECT_EQ(scrollback().size(), 24u);
}

TEST_F(EarlierLinesTest, WhatTheProgramPrintedBelowThemGoesUpWithThem) {
  shellPrinted(10);
  harness.display.keepEarlierLines({11, 1});
  print(11, 1, "notice");
  // Row 11 lies below the shell's ten lines, so writing there needs none of their rows.
  EXPECT_TRUE(scrollback().empty()) << "printing below the shell's lines writes over none";
  clearWholeScreen(1);
  std::vector<std::string> expected = shellLines(10);
  expected.push_back("notice");
  EXPECT_EQ(scrollback(), expected);
}

TEST_F(EarlierLinesTest, TextAfterThePromptOnItsOwnRowKeepsTheRow) {
  shellPrinted(5);
  harness.terminal.feed("\x1b[6;1Habc");
  // The prompt's "abc" ends at column 3, so the program starts at 6,4 on that same row.
  harness.display.keepEarlierLines({6, 4});
  print(6, 4, "x");
  EXPECT_TRUE(scrollback().empty());
  EXPECT_EQ(harness.terminal.rowText(6).substr(0, 4), "abcx");
  clearWholeScreen(1);
  std::vector<std::string> expected = shellLines(5);
  expected.push_back("abcx");
  EXPECT_EQ(scrollback(), expected);
}

TEST_F(EarlierLinesTest, LinesThatScrolledUpWithTheProgramsTextArePushedOnceInOrder) {
  shellPrinted(24);
  harness.display.keepEarlierLines({25, 1});
  print(25, 1, "help");
  // Scrolling rows 1 to kTextModeRows up one line moves only shell-1 off the top, so only it is
  // pushed now; the clear later pushes the rest after it, with none twice.
  harness.scrollScreen(1, kTextModeRows, 1);
  ScreenDamage damage;
  damage.scrolledRows = 1;
  damage.scrollTop = 1;
  damage.scrollBottom = kTextModeRows;
  damage.cells = {1, 1, kTextModeRows, kScreenColumns};
  harness.present(damage);
  EXPECT_EQ(scrollback(), shellLines(1));
  clearWholeScreen(1);
  std::vector<std::string> expected = shellLines(24);
  expected.push_back("help");
  EXPECT_EQ(scrollback(), expected);
}

TEST_F(EarlierLinesTest, EndingFromTheGraphicsScreenKeepsThemInTheScrollback) {
  shellPrinted(10);
  harness.display.keepEarlierLines({11, 1});
  harness.switchTo(DisplayMode::GraphicsMode, 15, 0);
  harness.present(wholeScreenDamage());
  const Screen chart = harness.screen;
  harness.switchTo(DisplayMode::TextMode, 7, 0);
  harness.present(wholeScreenDamage());
  // finish is given the graphics screen as it stood and the new text screen; it bypasses
  // harness.present, so its last write is fed to the emulator by hand.
  harness.display.finish(chart, harness.screen, {1, 1});
  harness.terminal.feed(harness.sink.writes.back());

  EXPECT_EQ(scrollback(), shellLines(10));
  EXPECT_EQ(harness.terminal.unexpected(), "");
  for (int row = 1; row <= kTextModeRows; ++row) {
    EXPECT_EQ(harness.terminal.rowText(row), std::string(kScreenColumns, ' ')) << row;
  }
  EXPECT_EQ(harness.terminal.cursorRow(), 1);
}

}  // namespace
}  // namespace keldoran::test
