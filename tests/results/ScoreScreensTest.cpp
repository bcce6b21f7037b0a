/*
 * Runs the single-score screen for each run mode on an in-memory host and checks the final text
 * screen cell by cell. Row 1 must hold the label in grey and the number in white, each on black,
 * padded to 80 columns. Row 2 must be blank, and the cursor must end at the start of row 2. A
 * separate test starts from a graphics screen and checks that the first present after the call
 * redraws the whole screen in text mode.
 */
#include <gtest/gtest.h>

#include "CaseName.h"
#include "MemoryHost.h"
#include "base/LineNumber.h"
#include "results/ScoreScreens.h"

namespace keldoran {
namespace {

// `label` and `number` together form the exact start of row 1; `number` carries its leading space
// (or minus sign) and a trailing space.
struct SingleScoreCase {
  RunMode mode;
  Scores scores;
  std::string label;
  std::string number;
};

// The printed form also names each case through PrintedCaseName, so two cases must not print
// alike.
void PrintTo(const SingleScoreCase& c, std::ostream* out) {
  *out << c.label << c.number;
}

class SingleScoreTest : public ::testing::TestWithParam<SingleScoreCase> {
 protected:
  // Failures go to this fixture's own list, so the test can require that none occurred.
  SingleScoreTest() { test::armRecordingTrap(host.console(), failures); }

  test::MemoryHost host;
  std::vector<ErrorCode> failures;
};

TEST_P(SingleScoreTest, ShowsTheLabelInGreyAndTheScoreInWhiteThenEnds) {
  const SingleScoreCase& c = GetParam();
  Console& console = host.console();
  // Leftovers of the test screen that the score screen must clear away.
  console.setColors(Colour::Yellow, Colour::Blue);
  console.printText("left over from the test", LineEnd::End);
  // A line number set beforehand, so the check after the run shows the screen set its own.
  setLineNumber(74);

  // True only when the screen ended the program through endProgram; a plain return fails here.
  ASSERT_TRUE(host.runProgram([&] { showSingleScore(console, c.mode, c.scores); }));

  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(lineNumber(), 100);
  ASSERT_TRUE(host.display.finished);
  const Screen& screen = host.display.lastScreen;
  ASSERT_EQ(screen.mode(), DisplayMode::TextMode);
  const std::string shown = c.label + c.number;
  EXPECT_EQ(screen.rowText(1), shown + std::string(80 - shown.size(), ' '));
  EXPECT_EQ(screen.rowText(2), std::string(80, ' '));
  // Column 1 is the first column; columns past the label and up to the number's last character
  // must be white (15), everything else grey (7), all on black.
  for (int column = 1; column <= 80; ++column) {
    const Cell& cell = screen.cell(1, column);
    const bool inNumber =
        column > static_cast<int>(c.label.size()) && column <= static_cast<int>(shown.size());
    EXPECT_EQ(cell.foreground, inNumber ? 15 : 7) << "column " << column;
    EXPECT_EQ(cell.background, 0) << "column " << column;
  }
  EXPECT_EQ(host.display.finalCursor, (TextPosition{2, 1}));
  // The grey foreground is left in place after the screen, not the white of the number.
  EXPECT_EQ(console.foreground(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SingleScoreTest,
    ::testing::Values(
        SingleScoreCase{RunMode::CpuOnly, {1234, 0, 0, 0}, "*** CPU Score:", " 1234 "},
        SingleScoreCase{RunMode::VideoOnly, {0, 937, 0, 0}, "*** Video Card Score:", " 937 "},
        SingleScoreCase{RunMode::DiskOnly, {0, 0, 560, 0}, "*** Hard Disk Drive Score:", " 560 "},
        // A negative score puts its minus sign right after the colon.
        SingleScoreCase{RunMode::DiskOnly, {0, 0, -1, 0}, "*** Hard Disk Drive Score:", "-1 "},
        SingleScoreCase{RunMode::CpuOnly, {0, 5, 5, 0}, "*** CPU Score:", " 0 "}),
    test::PrintedCaseName{});

TEST(VideoScoreScreenTest, LeavesTheGraphicsScreenForTheTextScreenFirst) {
  test::MemoryHost host;
  Console& console = host.console();
  console.selectMode(DisplayMode::GraphicsMode);
  console.fillBox(0, 0, 639, 479, Colour::Red);
  // Counts earlier presents so the check below looks only at the first one caused by the score
  // screen.
  const std::size_t presentsBefore = host.display.presents.size();

  ASSERT_TRUE(host.runProgram([&] {
    showSingleScore(console, RunMode::VideoOnly, {0, 500, 0, 0});
  }));

  ASSERT_GT(host.display.presents.size(), presentsBefore);
  // That first present must cover the whole screen, since every cell changes when leaving graphics
  // mode.
  EXPECT_TRUE(host.display.presents[presentsBefore].wholeScreen);
  EXPECT_EQ(host.display.lastScreen.mode(), DisplayMode::TextMode);
  EXPECT_EQ(host.display.lastScreen.rowText(1).substr(0, 26), "*** Video Card Score: 500 ");
  EXPECT_EQ(host.display.lastScreen.rows(), 25);
}

}  // namespace
}  // namespace keldoran
