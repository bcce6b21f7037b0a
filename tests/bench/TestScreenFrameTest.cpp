/*
 * Checks the test bench's screen frame by drawing it on an in-memory host and reading back each
 * cell's character and colours. A parameterised case runs once per frame variant and checks the
 * blue background, the date and time lines, the title box and the progress track for that variant.
 * Other tests cover the line numbers each variant reports and which display mode each one leaves.
 * The last tests draw progress cells and redraw the clock line over a frame that is already on
 * screen, so that state must exist before those calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "MemoryHost.h"
#include "ScreenText.h"
#include "base/Version.h"
#include "bench/TestScreenFrame.h"

namespace keldoran {
namespace {

using test::MemoryHost;
using test::repeat;

// Text of a row from a column on, `length` characters.
std::string cellsOf(const MemoryHost& host, int row, int column, int length) {
  // Columns are 1-based here while the string is 0-based, so column 1 maps to index 0.
  return host.row(row).substr(static_cast<std::size_t>(column - 1),
                              static_cast<std::size_t>(length));
}

// One frame variant: the column of the bottom box's left bar, the 51 characters expected across
// row 21, and the foreground colour of the cells between the bars.
struct FrameCase {
  FrameVariant variant;
  int leftBoxColumn;
  std::string track;  // row 21 from the left bar to the right bar
  int trackColour;
};

class FrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, DrawsEveryElementInPlaceOnBlue) {
  const FrameCase& frame = GetParam();
  MemoryHost host;
  // 13 h 4 min 5.2 s after midnight, 47045.2 s, which the frame must show as 13:04:05 with the
  // fraction dropped.
  host.clock.seconds = 3600.0 * 13 + 60 * 4 + 5.2;
  drawFrame(host.console(), frame.variant);

  const Screen& screen = host.console().screen();
  ASSERT_EQ(screen.mode(), DisplayMode::TextMode);
  for (int row = 1; row <= kTextModeRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // The whole text screen, not just the drawn parts, must have background 1.
      ASSERT_EQ(screen.cell(row, column).background, 1) << "row " << row << " column " << column;
    }
  }
  // Checks both the text and that every one of its cells has the given foreground colour.
  const auto expectRow = [&](int row, int column, const std::string& text, int colour) {
    EXPECT_EQ(cellsOf(host, row, column, static_cast<int>(text.size())), text) << "row " << row;
    for (int offset = 0; offset < static_cast<int>(text.size()); ++offset) {
      EXPECT_EQ(screen.cell(row, column + offset).foreground, colour)
          << "row " << row << " column " << column + offset;
    }
  };
  expectRow(1, 1, "Date: 06-15-1995", 3);
  expectRow(2, 1, "Time: 13:04:05", 3);
  // The time takes columns 1 to 14, so the rest of row 2 up to column 80 must stay blank.
  EXPECT_EQ(cellsOf(host, 2, 15, 66), repeat(66, ' '));
  expectRow(9, 20, "     Computer Speed Testing Program", 14);
  expectRow(4, 29, "\xDA" + repeat(19, '\xC4') + "\xBF", 5);
  expectRow(5, 29, "\xB3\x20\x20", 5);
  expectRow(5, 32, std::string("KELDORAN v ") + kProgramVersion, 2);
  expectRow(5, 47, "\x20\x20\xB3", 5);
  expectRow(6, 29, "\xC0" + repeat(19, '\xC4') + "\xD9", 5);

  const int left = frame.leftBoxColumn;
  // The box is 51 columns wide: its bars sit at `left` and `left + 50`.
  expectRow(20, left, "\xDA" + repeat(49, '\xC4') + "\xBF", 9);
  // The whole track, bars included, is compared first; the bars' colour is checked separately
  // below because it differs from the track's.
  EXPECT_EQ(cellsOf(host, 21, left, 51), frame.track);
  expectRow(21, left, "\xB3", 9);
  expectRow(21, left + 50, "\xB3", 9);
  for (int column = left + 1; column < left + 50; ++column) {
    EXPECT_EQ(screen.cell(21, column).foreground, frame.trackColour) << "column " << column;
  }
  expectRow(22, left, "\xC0" + repeat(49, '\xC4') + "\xD9", 9);
  // Columns 1 to left-1 are blank, for example 14 blanks when left is 15.
  EXPECT_EQ(cellsOf(host, 21, 1, left - 1), repeat(left - 1, ' '));
  // substr takes 0-based index left+50, which is column left+51, so it covers the 30-left columns
  // after the right bar: 15 when left is 15, 14 when left is 16.
  EXPECT_EQ(host.row(21).substr(static_cast<std::size_t>(left + 50)), repeat(30 - left, ' '));

  if (frame.variant == FrameVariant::Disk) {
    expectRow(13, 24, "      Testing Hard Drive...     ", 10);
  } else {
    // Only the disk variant writes row 13; the processor variant must leave it fully blank.
    EXPECT_EQ(host.row(13), repeat(80, ' '));
  }
}

// Processor track: 1 + 10 + 3 + 10 + 3 + 11 + 3 + 9 + 1 = 51 characters, the same width as the
// disk track's 1 + 49 + 1.
INSTANTIATE_TEST_SUITE_P(
    BothVariants, FrameTest,
    ::testing::Values(FrameCase{FrameVariant::Processor, 15,
                                "\xB3" + repeat(10, ' ') + "25%" + repeat(10, ' ') + "50%" +
                                    repeat(11, ' ') + "75%" + repeat(9, ' ') + "\xB3",
                                7},
                      FrameCase{FrameVariant::Disk, 16, "\xB3" + repeat(49, '\xB0') + "\xB3", 7}),
    [](const ::testing::TestParamInfo<FrameCase>& info) {
      // Names the two instances after their variant.
      return info.param.variant == FrameVariant::Processor ? "Processor" : "Disk";
    });

TEST(FrameLineNumbers, ProcessorVariantNumbersItsStepsAndDiskVariantKeepsTheTestsNumber) {
  MemoryHost processor;
  drawFrame(processor.console(), FrameVariant::Processor);
  // The processor frame reports these line numbers while it draws; the disk frame reports none of
  // its own.
  EXPECT_EQ(processor.lineNumbersSeen(), (std::vector<int>{5, 10, 11, 12, 13, 14, 15, 50}));

  MemoryHost disk;
  // The disk variant keeps whatever line number is already set, here 74.
  setLineNumber(74);
  drawFrame(disk.console(), FrameVariant::Disk);
  EXPECT_EQ(disk.lineNumbersSeen(), (std::vector<int>{74}));
}

TEST(FrameModes, DiskVariantLeavesTheGraphicsScreenAndProcessorVariantKeepsTheMode) {
  MemoryHost host;
  host.console().selectMode(DisplayMode::GraphicsMode);
  drawFrame(host.console(), FrameVariant::Disk);
  EXPECT_EQ(host.console().screen().mode(), DisplayMode::TextMode);
  // After leaving graphics mode, the window's bottom row must also be back at the text screen's
  // last row.
  EXPECT_EQ(host.console().windowBottom(), kTextModeRows);

  MemoryHost start;
  start.console().printText("shell prompt", LineEnd::End);
  std::size_t modeSwitches = 0;
  // Each whole-screen present is counted as a mode switch.
  start.display.onPresent = [&](const Screen&, const ScreenDamage& damage) {
    modeSwitches += damage.wholeScreen ? 1 : 0;
  };
  drawFrame(start.console(), FrameVariant::Processor);
  // No whole-screen present happened, yet row 1 was still overwritten over the earlier printed
  // text.
  EXPECT_EQ(modeSwitches, 0u);
  EXPECT_EQ(start.row(1).substr(0, 6), "Date: ");
}

TEST(ProgressCell, FillsTheCellsJustInsideTheBarsInCyanOnBlue) {
  MemoryHost host;
  drawFrame(host.console(), FrameVariant::Processor);
  // With the processor frame's left bar at 15 and right bar at 65, columns 16 and 64 are the first
  // and last cells inside the track; drawing 64 twice must give the same cell.
  drawProgressCell(host.console(), 16);
  drawProgressCell(host.console(), 64);
  drawProgressCell(host.console(), 64);
  const Screen& screen = host.console().screen();
  for (int column : {16, 64}) {
    EXPECT_EQ(screen.cell(21, column), (Cell{0xDB, 3, 1, true})) << "column " << column;
  }
  // The bars next to the filled cells stay untouched.
  EXPECT_EQ(cellsOf(host, 21, 15, 3), "\xB3\xDB ");
  EXPECT_EQ(cellsOf(host, 21, 63, 3), " \xDB\xB3");
}

TEST(ClockLine, OverwritesTheWholeTimeInCyanOnBlue) {
  MemoryHost host;
  host.clock.seconds = 23 * 3600.0 + 59 * 60 + 58.0;
  drawFrame(host.console(), FrameVariant::Disk);
  // Moving from 23:59:58 to 7 s checks that every digit is rewritten.
  host.clock.seconds = 7.0;
  // These colours are set just before the call, yet the clock line must come out in colour 3 on 1,
  // so it uses its own colours.
  host.console().setColors(Colour::BrightWhite, Colour::Red);
  showClockLine(host.console());
  // The two cells after the 14-character time are cleared as well.
  EXPECT_EQ(cellsOf(host, 2, 1, 16), "Time: 00:00:07  ");
  EXPECT_EQ(host.console().screen().cell(2, 14), (Cell{'7', 3, 1, true}));
}

}  // namespace
}  // namespace keldoran
