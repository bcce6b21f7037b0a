/*
 * Runs showResultsChart and finishFullRun inside an in-memory host and checks the last screen they
 * leave. The checks cover the text grid with cell colours, probed pixels of bars and fills, and
 * where the advice lands beside scores of any width. They also count the pictures the growing bar
 * presents and check how the closing key wait treats typed keys. The fixture arms a trap that
 * records raised errors in failures before any run; showChart then requires a normal end, no
 * errors and graphics mode. Expected text is built with blankScreen, place and joined in the row
 * form screenText gives.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "CaseName.h"
#include "MemoryHost.h"
#include "base/LineNumber.h"
#include "base/Version.h"
#include "results/AdviceSelector.h"
#include "results/ResultsChart.h"
#include "results/ScoreScreens.h"

namespace keldoran {
namespace {

using test::MemoryHost;

// The advice a run of these scores is given, as the program hands it to the chart.
std::string_view adviceOf(const Scores& scores) {
  return adviceFor(scores.cpu, scores.video, scores.disk);
}

// Scale labels under the horizontal axis, placed at row 25 from column 16.
constexpr std::string_view kScale =
    "0     200   400    600   800  1000  1200   1400  1600  1800  2000";
constexpr int kBarProbeY = 350;  // a line through the middle of the user's bar

// Row and column count text cells from 1; colour is the expected foreground of the first cell.
struct PlacedText {
  int row;
  int column;
  std::string_view text;
  int colour;
};

const std::string kResultsTitle = std::string("KELDORAN ") + kProgramVersion + " Results";

// What the chart leaves on screen apart from the scores and the advice.
const std::array<PlacedText, 16> kChartTexts = {{
    {3, 28, kResultsTitle, 11},
    {6, 2, "Pentium 90 PCI", 14},
    {7, 2, "16Mb, 750Mb", 14},
    {9, 2, "Pentium 66 PCI", 14},
    {10, 2, "8Mb, 540Mb", 14},
    {12, 2, "486 DX2/66 VLB", 14},
    {13, 2, "8Mb, 270Mb", 14},
    {15, 2, "486 SX/33 ISA", 14},
    {16, 2, "4Mb, 120Mb", 14},
    {18, 2, "386 DX/40 ISA", 14},
    {19, 2, "4Mb, 80Mb", 14},
    {22, 2, "Your Computer", 14},
    {23, 2, "Overall Speed", 14},
    {25, 16, kScale, 10},
    {27, 2, "Processor  Speed:", 2},
    {29, 2, "Hard Disk  Speed:", 2},
}};

class ResultsChartTest : public ::testing::Test {
 protected:
  // Armed in the constructor so errors raised anywhere in a test land in failures.
  ResultsChartTest() { test::armRecordingTrap(console(), failures); }

  Console& console() { return host.console(); }

  // Shows the chart; no key ever comes, so the key wait ends the program once input is closed.
  void showChart(const Scores& shown) {
    scores = shown;
    ASSERT_TRUE(host.runProgram([&] { showResultsChart(console(), scores, adviceOf(scores)); }));
    ASSERT_TRUE(failures.empty());
    ASSERT_EQ(chart().mode(), DisplayMode::GraphicsMode);
  }

  const Screen& chart() const { return host.display.lastScreen; }
  int pixel(int x, int y) const { return chart().pixels().at(x, y); }

  // Scans line y from the right edge inward, so it finds the far end of a bar; it returns -1 when
  // the colour is absent on that line.
  int rightmost(int y, int colour) const {
    for (int x = kScreenWidth - 1; x >= 0; --x) {
      if (pixel(x, y) == colour) return x;
    }
    return -1;
  }

  int countOf(int colour) const {
    int count = 0;
    for (std::uint8_t value : chart().pixels().pixels()) count += value == colour;
    return count;
  }

  static std::string screenText(const Screen& screen) {
    std::string text;
    // Rows count from 1; the bar after each row keeps trailing blanks visible in a failure
    // message.
    for (int row = 1; row <= screen.rows(); ++row) text += screen.rowText(row) + "|\n";
    return text;
  }

  MemoryHost host;
  std::vector<ErrorCode> failures;
  Scores scores;
};

std::vector<std::string> blankScreen() {
  // 30 rows of 80 columns, the text grid the chart screen is compared against.
  return std::vector<std::string>(30, std::string(80, ' '));
}

void place(std::vector<std::string>& rows, int row, int column, std::string_view text) {
  // Turns the 1-based row and column into indexes; the text overwrites as many blanks as it has
  // characters, so a row stays 80 wide while the text fits.
  rows[row - 1].replace(column - 1, text.size(), text);
}

std::string joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "|\n";
  return text;
}

TEST_F(ResultsChartTest, EveryTextStandsReadableAtItsRowAndColumnInItsColour) {
  showChart({1000, 800, 500, 1037});

  std::vector<std::string> expected = blankScreen();
  for (const PlacedText& placed : kChartTexts)
    place(expected, placed.row, placed.column, placed.text);
  // The label "Processor  Speed:" takes columns 2 to 18, so a score starts with a blank at 19 and
  // has one more after it. The advice starts at column 25 on the video row.
  place(expected, 27, 19, " 1000 ");
  place(expected, 28, 2, "Video Card Speed: 800 ");
  place(expected, 28, 25, "Advice: This system is configured for optimal speed.");
  place(expected, 29, 19, " 500 ");
  EXPECT_EQ(screenText(chart()), joined(expected));

  for (const PlacedText& placed : kChartTexts) {
    EXPECT_EQ(chart().cell(placed.row, placed.column).foreground, placed.colour) << placed.text;
  }
  // Score digits are expected in colour 10 and labels in 2. "Advice: " is colour 4 and the
  // sentence after it colour 12.
  EXPECT_EQ(chart().cell(27, 20).foreground, 10);
  EXPECT_EQ(chart().cell(28, 2).foreground, 2);
  EXPECT_EQ(chart().cell(28, 20).foreground, 10);
  EXPECT_EQ(chart().cell(28, 25).foreground, 4);
  EXPECT_EQ(chart().cell(28, 33).foreground, 12);
}

// Scores to show and the 1-based row and column where "Advice: " must start.
struct AdviceRowCase {
  std::string name;
  Scores scores;
  int adviceRow;
  int adviceColumn;
};

class ChartAdviceTest : public ResultsChartTest,
                        public ::testing::WithParamInterface<AdviceRowCase> {};

// Every score shows whole, and the advice never writes over a digit or the blank after it.
TEST_P(ChartAdviceTest, TheWholeScoreShowsAndTheAdviceStandsAfterItWhole) {
  const AdviceRowCase& param = GetParam();
  // With a five-digit video score, "Video Card Speed: 13039 " runs to column 25, so the advice
  // moves to 26. The longest advice, 8 + 48 = 56 characters, fits from column 25 to 80 but not
  // from 26, so it then goes to the disk row.
  showChart(param.scores);

  const std::array<std::pair<int, float>, 3> scoreRows = {
      {{27, param.scores.cpu}, {28, param.scores.video}, {29, param.scores.disk}}};
  for (const auto& [row, score] : scoreRows) {
    const std::string digits = std::to_string(static_cast<long long>(score));
    // substr(18, …) starts at column 19, the blank before the digits. The cast avoids the six
    // decimals std::to_string writes for a float.
    EXPECT_EQ(chart().rowText(row).substr(18, digits.size() + 2), " " + digits + " ")
        << "row " << row << "\n"
        << screenText(chart());
  }
  const std::string advice =
      "Advice: " + std::string(adviceFor(param.scores.cpu, param.scores.video, param.scores.disk));
  // Only blanks may follow the advice up to column 80: 81 - column - advice length of them.
  EXPECT_EQ(chart().rowText(param.adviceRow).substr(param.adviceColumn - 1),
            advice + std::string(81 - param.adviceColumn - advice.size(), ' '))
      << screenText(chart());
  EXPECT_EQ(chart().cell(param.adviceRow, param.adviceColumn).foreground, 4);
  EXPECT_EQ(chart().cell(param.adviceRow, param.adviceColumn + 8).foreground, 12);
  // Nothing scrolled: the title and the label rows stand where they were drawn.
  EXPECT_EQ(chart().rowText(3).substr(27, kResultsTitle.size()), kResultsTitle);
  EXPECT_EQ(chart().rowText(29).substr(1, 17), "Hard Disk  Speed:");
}

// 44 characters of advice when all is well, 48 for "You need a faster CPU ...".
INSTANTIATE_TEST_SUITE_P(
    Digits, ChartAdviceTest,
    ::testing::Values(
        AdviceRowCase{"OneDigit", {1200, 9, 600, 0}, 28, 25},
        AdviceRowCase{"TwoDigits", {1200, 99, 600, 0}, 28, 25},
        AdviceRowCase{"ThreeDigits", {1200, 900, 600, 0}, 28, 25},
        AdviceRowCase{"FourDigits", {1200, 9999, 600, 0}, 28, 25},
        AdviceRowCase{"FiveDigits", {1200, 13039, 600, 0}, 28, 26},
        AdviceRowCase{"SixDigits", {1200, 273097, 600, 0}, 28, 27},
        AdviceRowCase{"SevenDigits", {1200, 1234567, 600, 0}, 28, 28},
        AdviceRowCase{"SevenDigitsEverywhere", {7654321, 1234567, 3456789, 0}, 28, 28},
        AdviceRowCase{"LongestAdviceBesideFourDigits", {500, 1234, 600, 0}, 28, 25},
        // Past column 80 beside the video score: the row below, after the disk score.
        AdviceRowCase{"LongestAdviceBesideFiveDigits", {500, 12345, 600, 0}, 29, 25},
        AdviceRowCase{"LongestAdviceBesideSevenDigits", {500, 1234567, 600, 0}, 29, 25},
        // No room after either score: the last row, on a black strip of its own.
        AdviceRowCase{"LongestAdviceBesideTwoLongScores", {500, 123456, 12345, 0}, 30, 25}),
    [](const ::testing::TestParamInfo<AdviceRowCase>& info) { return info.param.name; });

TEST_F(ResultsChartTest, AdviceOnTheLastRowLeavesTheChartUnscrolledOnABlackStrip) {
  // Video 123456 would push the advice to column 27 and disk 12345 to column 26. Neither leaves 56
  // columns, so the advice goes to row 30.
  showChart({500, 123456, 12345, 46000});

  EXPECT_EQ(chart().rowText(28).substr(1, 26), "Video Card Speed: 123456  ");
  EXPECT_EQ(chart().rowText(29).substr(1, 26), "Hard Disk  Speed: 12345   ");
  EXPECT_EQ(chart().rowText(30).substr(24),
            "Advice: You need a faster CPU for improved performances.");
  EXPECT_EQ(chart().rowText(3).substr(27, 21), kResultsTitle);
  // At 16 pixels a row, y 470 lies in row 30, which spans y 464 to 479. The strip there is colour
  // 0 where the background elsewhere is colour 1.
  for (int x : {0, 100, 190}) EXPECT_EQ(pixel(x, 470), 0) << x;
}

TEST_F(ResultsChartTest, NegativeScoresPrintTheirSignWhereTheBlankWould) {
  showChart({-1, -1, -1, -2});

  EXPECT_EQ(chart().rowText(27).substr(1, 20), "Processor  Speed:-1 ");
  EXPECT_EQ(chart().rowText(28).substr(24),
            "Advice: You really need to buy a faster CPU!" + std::string(12, ' '));
  // An overall score of -2 draws no light-blue bar pixel at all.
  EXPECT_EQ(countOf(9), 0);
}

struct Probe {
  int x;
  int y;
  int colour;
  const char* what;
};

TEST_F(ResultsChartTest, BarsFillsAxesAndStripsHaveTheirColours) {
  showChart({1000, 800, 500, 1037});

  // Cells are 8 by 16 pixels, so y 420 and 460 fall in text rows 27 and 29, blanked to colour 0
  // out to x 635. Rows 26 and 30 keep the background.
  const Probe probes[] = {
      {1, 1, 1, "background"},
      {300, 85, 8, "first bar's outline"},
      {300, 95, 0, "first bar's inside"},
      {630, 95, 8, "first bar's right edge"},
      {300, 145, 4, "second bar's inside"},
      {490, 145, 6, "second bar's right edge"},
      {300, 190, 6, "third bar's inside"},
      {315, 190, 12, "third bar's right edge"},
      {200, 240, 2, "fourth bar's inside"},
      {225, 240, 10, "fourth bar's right edge"},
      {150, 290, 10, "fifth bar's inside"},
      {185, 290, 2, "fifth bar's right edge"},
      {186, 290, 1, "right of the fifth bar"},
      {130, 70, 7, "top of the vertical axis"},
      {130, 69, 1, "above the vertical axis"},
      {130, 200, 7, "vertical axis over the bars' left edges"},
      {630, 380, 7, "end of the horizontal axis"},
      {631, 380, 1, "right of the horizontal axis"},
      {180, 382, 10, "a tick"},
      {635, 410, 1, "row 26"},
      {635, 420, 0, "blanked row 27"},
      {635, 460, 0, "blanked row 29"},
      {635, 470, 1, "row 30"},
  };
  for (const Probe& probe : probes) {
    EXPECT_EQ(pixel(probe.x, probe.y), probe.colour)
        << probe.what << " at " << probe.x << ", " << probe.y;
  }
}

TEST_F(ResultsChartTest, TheBlueFillsReachTheCellsAroundEveryLabel) {
  showChart({1000, 800, 500, 1037});

  // The top line of every cell holds no glyph pixels, so it shows whether the fill reached it;
  // row 10's fill is seeded on the line below its cells.
  for (const PlacedText& placed : kChartTexts) {
    // Labels below row 25 are skipped; rows 27 and 29 are blanked to colour 0, as the probe test
    // shows.
    if (placed.row > 25) continue;
    for (int column = placed.column; column < placed.column + static_cast<int>(placed.text.size());
         ++column) {
      // The cell's top-left and bottom-right pixels; a non-zero value there means the fill covers
      // the cell.
      const int x = (column - 1) * 8;
      const int y = (placed.row - 1) * 16;
      EXPECT_NE(pixel(x, y), 0) << placed.text << ", column " << column;
      EXPECT_NE(pixel(x + 7, y + 15), 0) << placed.text << ", column " << column;
    }
  }
}

struct BarCase {
  float overall;
  int lastBarPixel;  // rightmost light-blue pixel across the bar, -1 for none
  int outlineEdge;   // rightmost cyan pixel across the bar, -1 for none
};

void PrintTo(const BarCase& c, std::ostream* out) {
  *out << "overall " << c.overall;
}

class GrowingBarTest : public ResultsChartTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(GrowingBarTest, BarAndOutlineEndAtTheScoreOnTheScale) {
  const BarCase& c = GetParam();
  showChart({1000, 800, 500, c.overall});

  // The bar grows from x 131 at one pixel per 4 points. 1037 / 4 = 259.25 past 131 puts the
  // outline at 390 and the last fill pixel at 389.
  EXPECT_EQ(rightmost(kBarProbeY, 9), c.lastBarPixel);
  EXPECT_EQ(rightmost(kBarProbeY, 3), c.outlineEdge);
  if (c.lastBarPixel < 0) {
    EXPECT_EQ(countOf(9), 0);
    EXPECT_EQ(countOf(3), 0);
    return;
  }
  EXPECT_EQ(pixel(130, kBarProbeY), 7) << "the axis is drawn again over the outline";
  EXPECT_EQ(pixel(131, kBarProbeY), 9);
  // The outline's top and bottom lines are at y 343 and 361; one pixel past either is background
  // again.
  EXPECT_EQ(pixel(131, 343), 3);
  EXPECT_EQ(pixel(131, 361), 3);
  EXPECT_EQ(pixel(131, 342), 1);
  EXPECT_EQ(pixel(131, 362), 1);
  const int beyond = std::max(c.lastBarPixel, c.outlineEdge) + 1;
  // A bar clipped at the right edge leaves no pixel beyond it to check.
  if (beyond < kScreenWidth) {
    EXPECT_EQ(pixel(beyond, kBarProbeY), 1);
  }
}

// Scores 0 and 1 reach at most a quarter pixel and draw nothing. 2000 puts the outline at 131 +
// 500 = 631, and 2032 puts it at 639, the last column.
INSTANTIATE_TEST_SUITE_P(
    Scores, GrowingBarTest,
    ::testing::Values(BarCase{0, -1, -1}, BarCase{1, -1, -1},
                      // Boxes end at 131.25, 131.5 and 131.75; the outline at 131.5.
                      BarCase{2, 131, 132},
                      // The last box (133) ends one pixel beyond the outline (132).
                      BarCase{6, 133, 132}, BarCase{1037, 389, 390}, BarCase{2000, 630, 631},
                      BarCase{2032, 638, 639}),
    test::PrintedCaseName{});

// Presents of a whole chart for an overall score; the key wait ends with the closed input.
std::size_t presentsOfChart(float overall, std::vector<ErrorCode>& failures, Screen& shown) {
  // A fresh host per call, so each count covers one chart only; failures is shared and collects
  // errors from both runs.
  MemoryHost host;
  test::armRecordingTrap(host.console(), failures);
  const Scores scores{1000, 800, 500, overall};
  EXPECT_TRUE(host.runProgram([&] { showResultsChart(host.console(), scores, adviceOf(scores)); }));
  shown = host.display.lastScreen;
  return host.display.presents.size();
}

struct PresentsCase {
  float overall;
  int distinctEdges;  // right edges the growing bar passes on screen
};

class BarPresentsTest : public ::testing::TestWithParam<PresentsCase> {};

TEST_P(BarPresentsTest, TheBarPresentsOncePerPixelItGrowsAndNeverFails) {
  const PresentsCase& c = GetParam();
  std::vector<ErrorCode> failures;
  Screen withoutBar;
  Screen withBar;
  // The chart for a zero score is the baseline, so the difference counts only what the growing bar
  // adds.
  const std::size_t baseline = presentsOfChart(0, failures, withoutBar);
  const std::size_t presents = presentsOfChart(c.overall, failures, withBar);

  EXPECT_TRUE(failures.empty());
  // The bar's steps, its outline and the axis drawn again over the outline.
  const std::size_t extra = presents - baseline;
  EXPECT_GE(extra, static_cast<std::size_t>(c.distinctEdges));
  EXPECT_LE(extra, static_cast<std::size_t>(c.distinctEdges) + 3);
  EXPECT_EQ(withBar.pixels().at(131, kBarProbeY), 9);
  // 4 × (640 - 131) = 2036 points reach the last column. From x 131 to 639 the bar passes at most
  // 509 right edges, the count expected for every larger score.
  if (c.overall >= 4 * (kScreenWidth - 131)) {
    // Clipped at the screen's edge: the bar reaches it and its outline's top and bottom run on.
    EXPECT_EQ(withBar.pixels().at(639, kBarProbeY), 9);
    EXPECT_EQ(withBar.pixels().at(639, 343), 3);
    EXPECT_EQ(withBar.pixels().at(639, 361), 3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scores, BarPresentsTest,
    ::testing::Values(PresentsCase{2000, 501},
                      // Beyond the 16-bit range of the old coordinates.
                      PresentsCase{200000, 509}, PresentsCase{1e9f, 509},
                      // Past 2^24 a single-precision step counter would stop counting.
                      PresentsCase{3e38f, 509}),
    [](const ::testing::TestParamInfo<PresentsCase>& info) {
      return test::caseNameOf("overall " + ::testing::PrintToString(info.param.overall));
    });

TEST_F(ResultsChartTest, KeysTypedBeforeTheChartIsDrawnDoNotDismissIt) {
  // Input stays open when the queue is empty, so the chart waits for the timed keys instead of
  // ending the program.
  host.keys.closedWhenEmpty = false;
  // Escape and y are typed before the chart is drawn and must not count as the dismissing key.
  host.keys.typeAhead("\x1b");
  host.keys.typeAhead("y");
  const double start = host.clock.seconds;
  host.keys.typeAt(start + 5, "k");
  host.keys.typeAt(start + 6, "z");
  const Scores shown{1000, 800, 500, 1037};

  EXPECT_FALSE(host.runProgram([&] { showResultsChart(console(), shown, adviceOf(shown)); }));

  EXPECT_GE(host.clock.seconds, start + 5) << "the chart waited for a new key";
  host.clock.advance(2);
  // Two seconds on, the clock is past the time z was typed; z still being readable shows the chart
  // took only k.
  EXPECT_EQ(console().readKey(), "z") << "the new key, and only it, was consumed";
}

TEST_F(ResultsChartTest, KeysTypedAheadOfClosedInputEndTheProgramOnTheChart) {
  // The early x must not end the run before the chart is finished; the advice on row 28 shows the
  // chart was drawn to the end.
  host.keys.typeAhead("x");
  const Scores shown{1000, 800, 500, 1037};

  EXPECT_TRUE(host.runProgram([&] { showResultsChart(console(), shown, adviceOf(shown)); }));
  EXPECT_EQ(chart().rowText(28).substr(24, 8), "Advice: ") << "ended on the finished chart";
}

TEST_F(ResultsChartTest, TheKeyWaitSleepsUntilAKeyComes) {
  host.keys.closedWhenEmpty = false;
  const double start = host.clock.seconds;
  host.keys.typeAt(start + 5, "k");
  const Scores shown{1000, 800, 500, 1037};

  EXPECT_FALSE(host.runProgram([&] { showResultsChart(console(), shown, adviceOf(shown)); }));

  EXPECT_GE(host.clock.seconds, start + 5);
  // A positive count of waits in the key queue shows the chart slept for the key rather than
  // polling in a loop.
  EXPECT_GT(host.keys.waits, 0);
  EXPECT_EQ(console().pendingKeyCount(), 0u);
  EXPECT_EQ(console().screen().mode(), DisplayMode::GraphicsMode);
}

TEST_F(ResultsChartTest, FinishingAFullRunEndsOnTheChartOfItsOverallScore) {
  scores = {1000, 800, 500, 1037};
  // A narrow window left by the caller must not keep the chart from writing rows 27 to 29.
  console().setTextWindow(3, 10);
  // finishFullRun is expected to move the line number from 74 to 75 before the chart draws.
  setLineNumber(74);

  ASSERT_TRUE(host.runProgram([&] { finishFullRun(console(), scores, adviceOf(scores)); }));

  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(lineNumber(), 75);
  EXPECT_EQ(rightmost(kBarProbeY, 3), 390);
  EXPECT_EQ(chart().rowText(29).substr(1, 22), "Hard Disk  Speed: 500 ");
  EXPECT_EQ(host.display.presents.front().wholeScreen, true);
}

TEST(ResultsChartFailureTest, AFailureInsideTheChartReportsTheHandOverLine) {
  MemoryHost host;
  // A display that cannot show the graphics screen: the first picture drawn on it fails.
  bool failed = false;
  // Raises an error on the first graphics-mode present that changes pixels, and only once, through
  // the console's error path.
  host.display.onPresent = [&](const Screen& screen, const ScreenDamage& damage) {
    if (failed || screen.mode() != DisplayMode::GraphicsMode || damage.pixels.empty()) return;
    failed = true;
    host.console().raiseError(ErrorCode::IllegalFunctionCall);
  };
  Scores scores{1000, 800, 500, 0};
  setLineNumber(74);

  EXPECT_TRUE(host.runProgram([&] { finishFullRun(host.console(), scores, adviceOf(scores)); }));

  ASSERT_EQ(host.failures.size(), 1u);
  EXPECT_EQ(host.failures[0].first, ErrorCode::IllegalFunctionCall);
  EXPECT_EQ(host.failures[0].second, 75);
}

}  // namespace
}  // namespace keldoran
