/*
 * Checks how interference from other programs and the hypervisor is worked out and recorded. The
 * first suite feeds pairs of processor-time readings straight to interferenceBetween and compares
 * the two shares it returns, or its refusal, against worked cases. The second suite runs each of
 * the processor, video and disk tests on an in-memory host whose processors report fixed shares
 * for others and steal. It then checks that those shares reach the test's samples, that exactly
 * two readings are taken around the timed clock readings, and that nothing is reported when the
 * host offers no processor times.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "InProcessCommandLauncher.h"
#include "MemoryHost.h"
#include "ScratchDirectory.h"
#include "bench/DiskTest.h"
#include "bench/InterferenceWatch.h"
#include "bench/ProcessorTest.h"
#include "bench/VideoTest.h"

namespace keldoran {
namespace {

using test::HostEvent;
using test::MemoryHost;

// One pair of readings and the shares it should give. As the case names treat them, the fields of
// ProcessorTimes are, in order, a busy count, a steal count, the program's own time and the core
// count, with an optional counting step as the fifth.
struct SharesCase {
  const char* name;
  ProcessorTimes start;
  ProcessorTimes end;
  double wallSeconds;
  // Empty where interferenceBetween must return no shares at all.
  std::optional<InterferenceShares> expected;
};

class InterferenceBetween : public ::testing::TestWithParam<SharesCase> {};

TEST_P(InterferenceBetween, IsWhatOthersTookOfAllTheCores) {
  const SharesCase& given = GetParam();
  // Traced through the second case: 0.5 s of wall time on 2 cores gives 1.0 s of capacity. The
  // busy count rises 1.0 s and the program's own time 0.5 s, so others took 0.5 s of the 1.0 s, a
  // share of 0.5.
  const auto shares = interferenceBetween(given.start, given.end, given.wallSeconds);
  // Presence is compared first, so a refused reading fails here rather than an empty optional
  // being dereferenced below.
  ASSERT_EQ(shares.has_value(), given.expected.has_value());
  if (!shares) return;
  EXPECT_NEAR(shares->otherPrograms, given.expected->otherPrograms, 1e-9);
  EXPECT_NEAR(shares->steal, given.expected->steal, 1e-9);
}

// Two cores over half a second: a whole second of processor time to share out.
constexpr ProcessorTimes kBefore{100.0, 5.0, 10.0, 2};

// In the fourth case busy rises 0.48 s against 0.5 s of own time, which gives 0, not a negative
// share. In the fifth it rises 1.7 s, 1.2 s beyond own time over a 1.0 s capacity, and that share
// is held at 1.0. With 0.01 s steps, 0.099 s of wall time gives no answer, while 0.1 s gives
// others 0.1 s of 0.2 s, a share of 0.5.
INSTANTIATE_TEST_SUITE_P(
    Readings, InterferenceBetween,
    ::testing::Values(SharesCase{"AloneTheProgramTakesNothingFromItself",
                                 kBefore,
                                 {100.5, 5.0, 10.5, 2},
                                 0.5,
                                 InterferenceShares{0.0, 0.0}},
                      SharesCase{"OneBusyLoopBesideItTakesHalfOfTwoCores",
                                 kBefore,
                                 {101.0, 5.0, 10.5, 2},
                                 0.5,
                                 InterferenceShares{0.5, 0.0}},
                      SharesCase{"TheHypervisorsStealIsAShareOfAllTheCores",
                                 kBefore,
                                 {100.4, 5.1, 10.4, 2},
                                 0.5,
                                 InterferenceShares{0.0, 0.1}},
                      SharesCase{"CoarseCountersBelowTheOwnTimeAreNoOneElse",
                                 kBefore,
                                 {100.48, 5.0, 10.5, 2},
                                 0.5,
                                 InterferenceShares{0.0, 0.0}},
                      SharesCase{"CoarseCountersAboveTheWholeAreAllOfIt",
                                 kBefore,
                                 {101.7, 5.0, 10.5, 2},
                                 0.5,
                                 InterferenceShares{1.0, 0.0}},
                      SharesCase{"BusyCountsGoingBackwardsTellNothing",
                                 kBefore,
                                 {99.0, 5.0, 10.5, 2},
                                 0.5,
                                 std::nullopt},
                      SharesCase{"StealCountsGoingBackwardsTellNothing",
                                 kBefore,
                                 {100.5, 4.0, 10.5, 2},
                                 0.5,
                                 std::nullopt},
                      SharesCase{"ACoreGoneOfflineLeavesNothingToCompare",
                                 kBefore,
                                 {100.5, 5.0, 10.5, 1},
                                 0.5,
                                 std::nullopt},
                      SharesCase{"CountsInStepsTooCoarseForTheSpanTellNothing",
                                 {100.0, 5.0, 10.0, 2, 0.01},
                                 {100.1, 5.0, 10.05, 2, 0.01},
                                 0.099,
                                 std::nullopt},
                      SharesCase{"CountsInStepsFineEnoughForTheSpan",
                                 {100.0, 5.0, 10.0, 2, 0.01},
                                 {100.2, 5.0, 10.1, 2, 0.01},
                                 0.1,
                                 InterferenceShares{0.5, 0.0}},
                      SharesCase{"NoTimePassedLeavesNothingToDivide", kBefore, kBefore, 0.0,
                                 std::nullopt},
                      SharesCase{"NoCoresCountedLeavesNothingToDivide", {}, {}, 0.5, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each test runs its timed work on a host where other programs take 30 % of two cores and the
// hypervisor 5 %.
struct TestCase {
  const char* name;
  std::function<TestResult(Console&, const MeasurementRule&)> run;
};

class InterferenceOfEachTest : public ::testing::TestWithParam<TestCase> {
 protected:
  // Builds a fresh host rooted in the scratch directory. Its clock moves 0.0001 s per reading so
  // that repetitions take measurable time, and its processors report the 30 % and 5 % shares the
  // tests expect back.
  std::unique_ptr<MemoryHost> hostFor() {
    ConsoleSettings settings;
    settings.driveRoot = settings.startDirectory = root_.path();
    auto host = std::make_unique<MemoryHost>(settings, &interpreter_);
    host->clock.stepPerReading = 0.0001;
    host->processors.otherProgramsShare = 0.3;
    host->processors.stealShare = 0.05;
    return host;
  }

  TestResult run(MemoryHost& host, const MeasurementRule& rule) {
    TestResult result;
    // The test's result is captured from inside runProgram. False is expected, as for every run in
    // these files that goes to the end without an escape.
    EXPECT_FALSE(host.runProgram([&] { result = GetParam().run(host.console(), rule); }));
    return result;
  }

  test::ScratchDirectory root_;
  test::InProcessCommandLauncher interpreter_;
};

TEST_P(InterferenceOfEachTest, IsReadOnceBeforeTheFirstRepetitionAndOnceAfterTheLast) {
  // One repetition's time on this host, then a minimum that asks for a second.
  const auto once = hostFor();
  // A minimum of zero is reached by the first repetition, which gives the length of one repetition
  // on this host; 1.5 times that, below, needs a second one.
  const double repetitionSeconds = run(*once, {ClockKind::Precise, 0.0}).timing.preciseSeconds;
  const auto host = hostFor();
  const TestResult result = run(*host, {ClockKind::Precise, 1.5 * repetitionSeconds});
  // Guards the point of the test: with a single repetition, readings around each repetition could
  // not be told apart from readings around the whole run.
  ASSERT_GE(result.timing.repetitions, 2);

  ASSERT_TRUE(result.samples.otherProcessorShare);
  ASSERT_TRUE(result.samples.stealShare);
  EXPECT_NEAR(*result.samples.otherProcessorShare, 0.3, 1e-9);
  EXPECT_NEAR(*result.samples.stealShare, 0.05, 1e-9);
  EXPECT_EQ(result.samples.coreCount, 2u);

  // Two readings only, and they enclose every reading of the clock the repetitions are timed by.
  const auto isReading = [](const HostEvent& event) {
    return event.kind == HostEvent::Kind::ProcessorTimesReading;
  };
  const auto isClockReading = [](const HostEvent& event) {
    return event.kind == HostEvent::Kind::ClockReading;
  };
  const auto& events = host->events;
  // Exactly two processor-time readings however many repetitions ran. The counts below then show
  // that no clock reading falls before the first or after the last, and that some fall between
  // them.
  ASSERT_EQ(std::count_if(events.begin(), events.end(), isReading), 2);
  const auto first = std::find_if(events.begin(), events.end(), isReading);
  const auto last = std::find_if(first + 1, events.end(), isReading);
  EXPECT_EQ(std::count_if(events.begin(), first, isClockReading), 0);
  EXPECT_GT(std::count_if(first, last, isClockReading), 0);
  EXPECT_EQ(std::count_if(last, events.end(), isClockReading), 0);
}

TEST_P(InterferenceOfEachTest, StaysUnknownWhereTheHostDoesNotSay) {
  const auto host = hostFor();
  // With processor times not offered, the shares stay empty and the core count stays zero. The
  // Ticks rule takes a single repetition, which is enough to run the test through.
  host->processors.offered = false;
  const TestResult result = run(*host, {ClockKind::Ticks, 1.0});
  EXPECT_FALSE(result.samples.otherProcessorShare);
  EXPECT_FALSE(result.samples.stealShare);
  EXPECT_EQ(result.samples.coreCount, 0u);
}

// Each of the three tests goes through both checks above. The video test is wrapped to fix its
// mode to VideoOnly, since its entry point takes a mode the other two do not.
INSTANTIATE_TEST_SUITE_P(Tests, InterferenceOfEachTest,
                         ::testing::Values(TestCase{"Processor", runProcessorTest},
                                           TestCase{
                                               "Video",
                                               [](Console& console, const MeasurementRule& rule) {
                                                 return runVideoTest(console, RunMode::VideoOnly,
                                                                     rule);
                                               }},
                                           TestCase{"Disk", runDiskTest}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keldoran
