/*
 * Runs the processor test on an in-memory host and checks what it draws, how it scores, and how it
 * handles keys and clocks. A fixture hooks the display so that each screen update is inspected as
 * it is presented, collecting the status number and each single marker cell on the progress track.
 * The tests then check the pass count, the finished track and its labels, escape at the start and
 * part way, other keys, a clock that does not move, a run across midnight, and the precise and
 * processor clocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MemoryHost.h"
#include "bench/ProcessorTest.h"
#include "bench/ScoreFormulas.h"

namespace keldoran {
namespace {

using test::MemoryHost;

// Passes in one repetition of the processor test; the tests expect one key collection, one status
// and one marker per pass.
constexpr int kPasses = 7296;

// Runs the test on a fresh host, recording the status number and the marker column of every pass.
class ProcessorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.display.onPresent = [this](const Screen& screen, const ScreenDamage& damage) {
      // The status is recorded only when the update starts at row 13, column 46. The text is taken
      // from index 45, so screen columns count from 1 while string indices count from 0.
      if (damage.cells.firstRow == 13 && damage.cells.firstColumn == 46) {
        statuses_.push_back(screen.rowText(13).substr(45, 7));
      }
      const CellRect& cells = damage.cells;
      // A marker is an update of exactly one cell on row 21 whose character is 0xDB; wider updates
      // are left out.
      if (cells.firstRow == 21 && cells.lastRow == 21 && cells.firstColumn == cells.lastColumn &&
          screen.cell(21, cells.firstColumn).character == 0xDB) {
        markerColumns_.push_back(cells.firstColumn);
      }
    };
  }

  bool run() {
    return host_.runProgram(
        [&] { result_ = runProcessorTest(host_.console(), MeasurementRule{ClockKind::Ticks}); });
  }

  MemoryHost host_;
  std::optional<TestResult> result_;
  std::vector<std::string> statuses_;
  std::vector<int> markerColumns_;
};

TEST_F(ProcessorRun, MakesEveryPassAndLeavesAFullTrackWithTheLabels) {
  // Each clock reading advances 0.001 s, so the run has a non-zero tick time to score.
  host_.clock.stepPerReading = 0.001;
  ASSERT_FALSE(run());

  EXPECT_EQ(host_.keys.collections, kPasses);
  ASSERT_EQ(statuses_.size(), static_cast<std::size_t>(kPasses));
  EXPECT_EQ(statuses_.front(), "   0.14");
  EXPECT_EQ(statuses_.back(), "1000.11");
  EXPECT_EQ(host_.row(13).substr(24, 29), " Testing Processor...1000.11 ");

  ASSERT_EQ(markerColumns_.size(), static_cast<std::size_t>(kPasses));
  // The marker crosses columns 16 to 64. It sits at 16 for the first 77 passes, is at 17 on the
  // 78th, first reaches 64 on pass 7288 of 7296, and never goes past it.
  EXPECT_EQ(std::count(markerColumns_.begin(), markerColumns_.end(), 16), 77);
  EXPECT_EQ(markerColumns_[77], 17);
  EXPECT_EQ(std::find(markerColumns_.begin(), markerColumns_.end(), 64) - markerColumns_.begin(),
            7287);
  EXPECT_EQ(*std::max_element(markerColumns_.begin(), markerColumns_.end()), 64);

  const Screen& screen = host_.console().screen();
  // Columns 15 and 65 hold the ends of the track. Every column between them is filled, except the
  // nine that spell 25%50%75% in other attributes.
  EXPECT_EQ(screen.cell(21, 15), (Cell{0xB3, 9, 1, true}));
  EXPECT_EQ(screen.cell(21, 65), (Cell{0xB3, 9, 1, true}));
  const std::string labels = "25%50%75%";
  const int labelColumns[] = {26, 27, 28, 39, 40, 41, 53, 54, 55};
  for (int column = 16; column <= 64; ++column) {
    const int* label = std::find(std::begin(labelColumns), std::end(labelColumns), column);
    const Cell expected =
        label == std::end(labelColumns)
            ? Cell{0xDB, 3, 1, true}
            : Cell{static_cast<std::uint8_t>(labels[label - labelColumns]), 15, 3, true};
    EXPECT_EQ(screen.cell(21, column), expected) << "column " << column;
  }

  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->timing.repetitions, 1);
  // Scored from the tick time, since the rule is Ticks.
  EXPECT_EQ(result_->score, cpuScore(result_->timing.tickSeconds));
  EXPECT_GT(result_->score, 0.0f);
  EXPECT_TRUE(host_.failures.empty());
}

TEST_F(ProcessorRun, EscapeTypedAheadAbortsBeforeAnyArithmetic) {
  host_.keys.pending.push_back("\x1b");
  // Escape typed before the start ends the run at the first key collection. The random state and
  // the result stay untouched, and the screen returns to text mode with only the banner on row 1.
  const std::uint32_t randomBefore = host_.console().randomState();
  ASSERT_TRUE(run());

  EXPECT_EQ(host_.keys.collections, 1);
  EXPECT_EQ(host_.console().randomState(), randomBefore);
  const Screen& screen = host_.console().screen();
  EXPECT_EQ(screen.mode(), DisplayMode::TextMode);
  EXPECT_EQ(host_.row(1), "*** Testing Aborted By User ***" + std::string(49, ' '));
  EXPECT_EQ(screen.cell(1, 1), (Cell{'*', 14, 0, true}));
  for (int row = 2; row <= kTextModeRows; ++row) {
    EXPECT_EQ(host_.row(row), std::string(80, ' ')) << "row " << row;
  }
  EXPECT_FALSE(result_);
}

TEST_F(ProcessorRun, EscapeLaterAbortsAtThatPass) {
  // Escape arriving at the 5000th collection stops the run before that pass reports, so only 4999
  // statuses are drawn.
  host_.keys.atCollection[5000] = {"\x1b"};
  ASSERT_TRUE(run());
  EXPECT_EQ(host_.keys.collections, 5000);
  EXPECT_EQ(statuses_.size(), 4999u);
  EXPECT_EQ(host_.row(1).substr(0, 31), "*** Testing Aborted By User ***");
}

TEST_F(ProcessorRun, OtherKeysAreConsumedOnePerPass) {
  // Keys other than escape are taken one per pass and do not stop the run: the queue ends empty
  // and all 7296 passes still report.
  host_.keys.atCollection[1] = {"a", std::string("\0H", 2)};
  host_.keys.atCollection[10] = {" "};
  ASSERT_FALSE(run());
  EXPECT_EQ(host_.console().pendingKeyCount(), 0u);
  EXPECT_EQ(statuses_.size(), static_cast<std::size_t>(kPasses));
}

TEST_F(ProcessorRun, AllPassesWithinOneTickScoreTheOneTickMaximum) {
  // A clock that never moves makes both readings equal. The elapsed time then becomes one tick,
  // and the score is the one-tick maximum.
  host_.clock.stepPerReading = 0.0;
  ASSERT_FALSE(run());
  EXPECT_TRUE(host_.failures.empty());
  EXPECT_FLOAT_EQ(result_->timing.tickSeconds, static_cast<float>(kTickSeconds));
  EXPECT_EQ(result_->score, cpuScore(static_cast<float>(kTickSeconds)));
  EXPECT_GT(result_->score, 150000.0f);
}

TEST_F(ProcessorRun, ARunAcrossMidnightGetsItsRealDuration) {
  // Starts three seconds before the 86400-second day ends. A tick time between 10 and 20 s shows
  // that the wrap is counted forward.
  host_.clock.seconds = 86400.0 - 3.0;
  host_.clock.stepPerReading = 0.001;
  ASSERT_FALSE(run());
  EXPECT_GT(result_->timing.tickSeconds, 10.0f);
  EXPECT_LT(result_->timing.tickSeconds, 20.0f);
  EXPECT_EQ(result_->score, cpuScore(result_->timing.tickSeconds));
  EXPECT_GT(result_->score, 0.0f);
}

TEST(ProcessorPreciseClock, ScoresFromTheMonotonicClockWhileTheScreenShowsTheTickClock) {
  // Runs the test on a fresh host with a one-second minimum and returns the host, so that its
  // screen can be compared.
  const auto runWith = [](ClockKind kind, TestResult& result) {
    auto host = std::make_unique<MemoryHost>();
    host->clock.stepPerReading = 0.001;
    EXPECT_FALSE(host->runProgram([&] {
      result = runProcessorTest(host->console(), MeasurementRule{kind, 1.0});
    }));
    return host;
  };
  TestResult tick, precise;
  const auto tickHost = runWith(ClockKind::Ticks, tick);
  const auto preciseHost = runWith(ClockKind::Precise, precise);

  // One monotonic step per pass, while the tick clock moves at every reading of the clock line too.
  EXPECT_NEAR(precise.timing.preciseSeconds, kPasses * 0.001, 1e-6);
  // Tick seconds come out at more than 1.5 times the precise seconds, so the two clocks score
  // differently, yet both runs leave identical screens.
  EXPECT_GT(precise.timing.tickSeconds, precise.timing.preciseSeconds * 1.5);
  EXPECT_EQ(precise.score, cpuScore(static_cast<float>(precise.timing.preciseSeconds)));
  EXPECT_EQ(tick.score, cpuScore(tick.timing.tickSeconds));
  EXPECT_NE(precise.score, tick.score);
  EXPECT_EQ(preciseHost->console().screen(), tickHost->console().screen());
}

// The process's own clock is a system call: read at the start and end of a repetition, never at
// each of its passes, where it would be timed with the arithmetic.
TEST(ProcessorPreciseClock, ReadsTheProcessorClockOncePerRepetitionEnd) {
  MemoryHost host;
  host.clock.stepPerReading = 0.0001;
  host.clock.processorShare = 0.5;
  TestResult result;
  EXPECT_FALSE(host.runProgram([&] {
    result = runProcessorTest(host.console(), MeasurementRule{ClockKind::Precise, 2.0});
  }));
  ASSERT_GT(result.timing.repetitions, 1);
  // Two readings of the processor clock per repetition: one at its start and one at its end.
  EXPECT_EQ(host.clock.processorReadings, 2 * result.timing.repetitions);
  // About half the wall time, within 5 %, because the host gives the program half the processor.
  EXPECT_NEAR(result.samples.processorSeconds, result.samples.wallSeconds * 0.5,
              result.samples.wallSeconds * 0.05);
}

}  // namespace
}  // namespace keldoran
