#include <gtest/gtest.h>

#include <vector>

#include "CaseName.h"
#include "MemoryHost.h"
#include "bench/ProcessorTest.h"
#include "bench/RepeatedMeasurement.h"
#include "bench/ScoreFormulas.h"

namespace keldoran {
namespace {

using test::MemoryHost;

struct RepetitionCase {
  const char* name;
  MeasurementRule rule;
  std::vector<double> offered;  // the precise time each repetition would measure
  int repetitions;              // how many the rule takes
  double fastest;
};

class RepetitionRule : public ::testing::TestWithParam<RepetitionCase> {};

TEST_P(RepetitionRule, StopsOnceTheMeasuredTimeReachesTheMinimum) {
  const RepetitionCase& c = GetParam();
  RepeatedMeasurement measurement(c.rule);
  int taken = 0;
  for (const double seconds : c.offered) {
    if (!measurement.wantsAnother()) break;
    measurement.add({0.5f, seconds});
    ++taken;
  }
  EXPECT_EQ(taken, c.repetitions) << c.name;
  EXPECT_FALSE(measurement.wantsAnother()) << c.name;
  EXPECT_EQ(measurement.result().repetitions, c.repetitions) << c.name;
  EXPECT_EQ(measurement.result().preciseSeconds, c.fastest) << c.name;
  // Every repetition taken is kept as a sample, by the rule's clock.
  std::vector<double> expected;
  for (int index = 0; index < c.repetitions; ++index)
    expected.push_back(c.rule.clock == ClockKind::Precise ? c.offered[index] : 0.5);
  EXPECT_EQ(measurement.samples().repetitionSeconds, expected) << c.name;
}

constexpr MeasurementRule kPreciseOneSecond{ClockKind::Precise, 1.0};

INSTANTIATE_TEST_SUITE_P(
    Rules, RepetitionRule,
    ::testing::Values(
        RepetitionCase{"ticks: once", {ClockKind::Ticks, 1.0}, {0.01, 0.01, 0.01}, 1, 0.01},
        RepetitionCase{
            "below the minimum", kPreciseOneSecond, {0.3, 0.25, 0.35, 0.3, 0.3}, 4, 0.25},
        RepetitionCase{"exactly the minimum", kPreciseOneSecond, {0.5, 0.5, 0.5}, 2, 0.5},
        RepetitionCase{"one long repetition", kPreciseOneSecond, {1.5, 0.1}, 1, 1.5},
        RepetitionCase{
            "a shorter minimum", {ClockKind::Precise, 0.1}, {0.04, 0.03, 0.05, 0.01}, 3, 0.03}),
    [](const ::testing::TestParamInfo<RepetitionCase>& info) {
      return test::caseNameOf(info.param.name);
    });

TEST(RepetitionRule, AClockThatNeverMovesStopsAtTheGuard) {
  RepeatedMeasurement measurement(kPreciseOneSecond);
  int taken = 0;
  while (measurement.wantsAnother()) {
    measurement.add({});
    ++taken;
  }
  EXPECT_EQ(taken, RepeatedMeasurement::kMaximumRepetitions);
  EXPECT_EQ(measurement.result().preciseSeconds, 0.0);
}

// On a busy machine the wall time of a repetition grows with the others' work; the processor clock
// counts, picks and scores by the program's own processor time instead.
TEST(RepetitionRule, TheProcessorClockJudgesByProcessorTime) {
  RepeatedMeasurement measurement({ClockKind::Processor, 0.3});
  const TestTiming offered[] = {{0.5f, 0.2, 1, 0.10}, {0.5f, 0.1, 1, 0.15}, {0.5f, 0.3, 1, 0.05}};
  int taken = 0;
  for (const TestTiming& repetition : offered) {
    if (!measurement.wantsAnother()) break;
    measurement.add(repetition);
    ++taken;
  }
  EXPECT_EQ(taken, 3);  // 0.10 + 0.15 fall short of 0.3 s of processor time; the wall time would not
  EXPECT_EQ(measurement.result().processorSeconds, 0.05);
  EXPECT_EQ(measurement.result().preciseSeconds, 0.3);
  EXPECT_EQ(measurement.samples().repetitionSeconds, (std::vector<double>{0.10, 0.15, 0.05}));
  // Every repetition is kept on both clocks whatever the rule scores by.
  EXPECT_EQ(measurement.samples().repetitionProcessorSeconds,
            (std::vector<double>{0.10, 0.15, 0.05}));
  EXPECT_EQ(measurement.samples().repetitionWallSeconds, (std::vector<double>{0.2, 0.1, 0.3}));
  EXPECT_EQ(elapsedForScore(measurement.result(), ClockKind::Processor), 0.05f);
  EXPECT_EQ(elapsedForScore(measurement.result(), ClockKind::Precise), 0.3f);
}

// The processor test on a clock that moves 50 µs per reading: 7,296 readings a repetition.
TEST(PreciseRepetition, TheProcessorTestRepeatsItsPassesUntilOneSecondIsMeasured) {
  MemoryHost host;
  host.clock.stepPerReading = 0.00005;
  TestResult result;
  ASSERT_FALSE(
      host.runProgram([&] { result = runProcessorTest(host.console(), kPreciseOneSecond); }));

  EXPECT_EQ(result.timing.repetitions, 3);  // 0.3648 s each: two fall short of one second
  EXPECT_NEAR(result.timing.preciseSeconds, 7296 * 0.00005, 1e-6);
  EXPECT_EQ(result.score, cpuScore(static_cast<float>(result.timing.preciseSeconds)));
  EXPECT_EQ(host.keys.collections, 3 * 7296);
  EXPECT_EQ(host.row(13).substr(24, 29), " Testing Processor...1000.11 ");
  EXPECT_TRUE(host.failures.empty());
}

// The processor's own time beside the wall time: on a host that gives the program only 60 % of
// the processor, the samples say so.
TEST(PreciseRepetition, TheSamplesKeepEveryRepetitionAndTheProcessorsShare) {
  MemoryHost host;
  host.clock.stepPerReading = 0.00005;
  host.clock.processorShare = 0.6;
  TestResult result;
  ASSERT_FALSE(
      host.runProgram([&] { result = runProcessorTest(host.console(), kPreciseOneSecond); }));

  ASSERT_EQ(result.samples.repetitionSeconds.size(), 3u);
  double sum = 0.0;
  for (const double seconds : result.samples.repetitionSeconds) {
    EXPECT_NEAR(seconds, 7296 * 0.00005, 1e-6);
    sum += seconds;
  }
  EXPECT_DOUBLE_EQ(result.samples.wallSeconds, sum);
  EXPECT_NEAR(result.samples.processorSeconds, 0.6 * sum, 1e-3);
  EXPECT_TRUE(result.samples.phaseSeconds.empty());
}

}  // namespace
}  // namespace keldoran
