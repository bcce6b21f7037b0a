/*
 * Checks the video test as a whole program run on an in-memory host, watching what each present
 * shows, the line number it runs under, key polls and the tally it fills in. The fixture runs
 * `runVideoTest` inside `runProgram` with tick-based timing; its return tells whether the run was
 * cut short, and `result_` holds a result only when the test returns. The tests check phase sizes,
 * phase timing, the screens drawn in each stretch, and how Escape or a closed window is handled
 * depending on when it comes. The last two tests call the box-picking and line-drift helpers
 * directly with fixed inputs.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "MemoryHost.h"
#include "bench/AbortScreen.h"
#include "bench/ScoreFormulas.h"
#include "bench/VideoTest.h"

namespace keldoran {
namespace {

using test::HostEvent;
using test::MemoryHost;

// Keys are polled once per unit in the first three phases only, so 40 + 80 + 151 = 271 polls in
// all.
constexpr int kPolls = 40 + 80 + 151;
// 10 groups of seven characters plus a final ten make one full 80-column row.
const std::string kTestLine =
    "TEST...TEST...TEST...TEST...TEST...TEST...TEST...TEST...TEST...TEST...TEST..TEST";

// The characters of a row of the graphics screen, whatever the pixels show.
std::string charactersOf(const Screen& screen, int row) {
  // In graphics mode the cells still record the characters printed, so this reads text without
  // looking at pixels.
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text += static_cast<char>(screen.cell(row, column).character);
  }
  return text;
}

class VideoRun : public ::testing::Test {
 protected:
  // Returns true in the tests where the run is aborted and false where it completes.
  bool run(RunMode mode) {
    return host_.runProgram([&] {
      // `result_` stays empty when the program is cut off before this returns.
      result_ = runVideoTest(host_.console(), mode, MeasurementRule{ClockKind::Ticks}, &tally_);
    });
  }

  MemoryHost host_;
  std::optional<TestResult> result_;
  VideoTally tally_;
};

TEST_F(VideoRun, DrawsEveryPhaseAndPollsOnlyInTheFirstThree) {
  std::vector<std::string> rowsAfterPhase3;
  host_.display.onPresent = [&](const Screen& screen, const ScreenDamage& damage) {
    if (lineNumber() != 72 || (damage.cells.firstRow == 1 && damage.cells.lastRow == 30)) return;
    rowsAfterPhase3.clear();
    for (int row = 1; row <= kGraphicsModeRows; ++row)
      rowsAfterPhase3.push_back(charactersOf(screen, row));
  };
  ASSERT_FALSE(run(RunMode::VideoOnly));

  EXPECT_EQ(tally_.unitsPerPhase, (std::array<int, 8>{40, 80, 151, 151, 251, 4000, 5000, 5000}));
  EXPECT_GT(tally_.boxRetries, 0);
  // 5000 lines shifting once every 16 give 5000 / 16 = 312, and 5000 mod 16 = 8 is the cycle count
  // carried over.
  EXPECT_EQ(tally_.driftOffsetAfterPhase7, 312);
  EXPECT_EQ(tally_.cycleCounterAfterPhase7, 8.0f);
  // The second cloud starts with the carried count of 8, so (5000 + 8) / 16 = 313.
  EXPECT_EQ(tally_.driftOffsetAfterPhase8, 313);
  EXPECT_EQ(host_.keys.collections, kPolls);

  // Phase 3 scrolled only the upper half; the lower half keeps phase 2's lines.
  ASSERT_EQ(rowsAfterPhase3.size(), 30u);
  for (int row = 1; row <= 30; ++row) {
    // The last row of each 15-row half is blank.
    const bool blank = row == 15 || row == 30;
    EXPECT_EQ(rowsAfterPhase3[row - 1], blank ? std::string(80, ' ') : kTestLine) << "row " << row;
  }

  EXPECT_EQ(host_.console().screen().mode(), DisplayMode::GraphicsMode);
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->score, videoScore(result_->timing.tickSeconds));
  // A display that held its last frames back sent them inside the test, not after it.
  ASSERT_FALSE(host_.display.presentsWhenHeldBackShown.empty());
  // The display showed its held-back frames at the final present, so no present came after that.
  EXPECT_EQ(host_.display.presentsWhenHeldBackShown.back(), host_.display.presents.size());
}

// Each phase's time starts where the one before ended, so the eight add up to the timed span.
TEST_F(VideoRun, KeepsTheTimeOfEachOfItsEightPhases) {
  // Each clock reading moves 1 ms on, so every phase sees some time pass.
  host_.clock.stepPerReading = 0.001;
  ASSERT_FALSE(run(RunMode::VideoOnly));
  const std::vector<double>& phases = result_->samples.phaseSeconds;
  ASSERT_EQ(phases.size(), 8u);
  double sum = 0.0;
  for (const double seconds : phases) {
    EXPECT_GT(seconds, 0.0);
    sum += seconds;
  }
  // The phases meet end to end, so their sum should match the precise span; the tolerance allows
  // for the extra readings between them.
  EXPECT_NEAR(sum, result_->timing.preciseSeconds, 0.0025);
  EXPECT_EQ(result_->samples.repetitionSeconds,
            std::vector<double>{static_cast<double>(result_->timing.tickSeconds)});
}

TEST_F(VideoRun, ARunWithinOneTickScoresTheOneTickMaximum) {
  // A clock that never moves keeps the whole run within one tick, so the score is computed from
  // one tick's time.
  host_.clock.stepPerReading = 0.0;
  ASSERT_FALSE(run(RunMode::VideoOnly));
  EXPECT_TRUE(host_.failures.empty());
  EXPECT_EQ(result_->score, videoScore(static_cast<float>(kTickSeconds)));
  EXPECT_GT(result_->score, 270000.0f);
}

TEST_F(VideoRun, EachStretchRunsUnderItsLineNumber) {
  std::string announcement;
  host_.display.onPresent = [&](const Screen& screen, const ScreenDamage& damage) {
    if (lineNumber() == 50 && damage.cells.firstRow == 13) announcement = screen.rowText(13);
  };
  // The announcement is drawn under the line number set before the run.
  setLineNumber(50);
  ASSERT_FALSE(run(RunMode::Full));

  EXPECT_EQ(announcement,
            std::string(24, ' ') + "       Testing Video...       " + std::string(26, ' '));
  EXPECT_EQ(host_.lineNumbersSeen(), (std::vector<int>{50, 70, 71, 72, 7, 73}));
  std::vector<int> modeSwitches;
  const HostEvent* lastUnder72 = nullptr;
  for (const HostEvent& event : host_.events) {
    if (event.kind == HostEvent::Kind::Present && event.damage.wholeScreen) {
      EXPECT_EQ(event.mode, DisplayMode::GraphicsMode);
      modeSwitches.push_back(event.lineNumber);
    }
    if (event.lineNumber == 72) lastUnder72 = &event;
  }
  // Only the stretches under 70 and 73 switch into graphics mode with a whole-screen present.
  EXPECT_EQ(modeSwitches, (std::vector<int>{70, 73}));
  // The clearing after phase 3 still runs under 72.
  ASSERT_NE(lastUnder72, nullptr);
  EXPECT_EQ(lastUnder72->kind, HostEvent::Kind::Present);
  EXPECT_EQ(lastUnder72->damage.cells, (CellRect{1, 1, 30, 80}));
}

TEST_F(VideoRun, EscapeTypedDuringTheBoxesAndLaterStaysPending) {
  host_.display.onPresent = [&](const Screen&, const ScreenDamage&) {
    if (lineNumber() == 7 && host_.keys.pending.empty() && host_.keys.collections == kPolls) {
      host_.keys.pending.push_back("\x1b");
    }
  };
  ASSERT_FALSE(run(RunMode::VideoOnly));
  EXPECT_EQ(host_.keys.collections, kPolls);
  // The key is still pending after the run, and the run still scored.
  EXPECT_EQ(host_.console().pendingKeyCount(), 1u);
  EXPECT_GT(result_->score, 0.0f);
}

TEST_F(VideoRun, ClosingTheWindowWhereNoKeyIsReadAbortsAtTheNextDrawing) {
  // The handler runs on abort and draws the abort screen.
  host_.console().armAbort([this] { showAbortScreen(host_.console()); });
  int linesDrawn = 0;
  host_.display.onPresent = [&](const Screen& screen, const ScreenDamage&) {
    // Among the random lines of phase 6.
    if (lineNumber() == 73 && screen.mode() == DisplayMode::GraphicsMode && ++linesDrawn == 100) {
      host_.keys.windowClosed = true;
    }
  };
  ASSERT_TRUE(run(RunMode::VideoOnly));
  // The count stays at 100 because no further graphics present is made after the close.
  EXPECT_EQ(linesDrawn, 100) << "no drawing is shown after the window closed";
  EXPECT_EQ(host_.console().screen().mode(), DisplayMode::TextMode);
  EXPECT_EQ(host_.row(1).substr(0, 31), "*** Testing Aborted By User ***");
  // The abort ends the program with a completed status, but the video test returns no result.
  EXPECT_EQ(host_.lastEnd.status, ExitStatus::Completed);
  EXPECT_FALSE(result_);
}

class VideoEscape : public VideoRun, public ::testing::WithParamInterface<int> {};

TEST_P(VideoEscape, EscapeInTheFirstThreePhasesAbortsAtThatUnit) {
  const int poll = GetParam();
  // Escape is delivered at exactly this poll, and the run must stop polling there.
  host_.keys.atCollection[poll] = {"\x1b"};
  ASSERT_TRUE(run(RunMode::VideoOnly));
  EXPECT_EQ(host_.keys.collections, poll);
  EXPECT_EQ(host_.console().screen().mode(), DisplayMode::TextMode);
  EXPECT_EQ(host_.row(1).substr(0, 31), "*** Testing Aborted By User ***");
  EXPECT_FALSE(result_);
}

// First and last poll of phase 1, first of phase 2, first and last of phase 3.
INSTANTIATE_TEST_SUITE_P(FirstAndLastUnits, VideoEscape, ::testing::Values(1, 40, 41, 121, kPolls),
    [](const ::testing::TestParamInfo<int>& info) {
      // Names each instance after its poll number, for example AtPoll121.
      return "AtPoll" + std::to_string(info.param);
    });

TEST(BoxUnit, EqualColoursDrawAllSixValuesAgain) {
  // Quarter values land exactly halfway: the corners round to the even integer.
  std::vector<float> values{0.25f, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f,
                            0.25f, 0.25f, 0.25f, 0.25f, 0.0f, 0.99f};
  // Counts the values drawn; 12 means two attempts of six values each.
  std::size_t next = 0;
  // In the first six values, the two colour values are equal, so the box is drawn again with six
  // new values.
  const BoxUnit box = pickBoxUnit([&] { return values.at(next++); });
  EXPECT_EQ(next, 12u);
  EXPECT_EQ(box.attempts, 2);
  EXPECT_EQ(box.x1, 80);
  EXPECT_EQ(box.y1, 60);
  EXPECT_EQ(box.x2, 398);
  EXPECT_EQ(box.y2, 298);
  EXPECT_EQ(box.outlineColour, 1);
  EXPECT_EQ(box.fillColour, 14);
}

TEST(LineDrift, ShiftsAfterEverySixteenthLineAndCarriesTheCycleIntoTheSecondCloud) {
  LineDrift drift;
  for (int line = 1; line <= 5000; ++line) {
    ASSERT_EQ(drift.offset, line / 16) << "line " << line;
    drift.afterLine();
  }
  EXPECT_EQ(drift.offset, 312);
  EXPECT_EQ(drift.cycleCounter, 8.0f);

  // Only the offset is reset; the cycle counter of 8 is carried over.
  drift.offset = 0;
  for (int line = 1; line <= 5000; ++line) {
    ASSERT_EQ(drift.offset, (line + 8) / 16) << "line " << line;
    drift.afterLine();
  }
  EXPECT_EQ(drift.offset, 313);
}

}  // namespace
}  // namespace keldoran
