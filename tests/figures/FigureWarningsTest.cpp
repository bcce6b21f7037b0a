/*
 * Tests testWarnings, which turns one test's TestFigures into warning lines, and machineWarnings,
 * which reads MachineState from the start and end of a session. Each builder starts from quiet
 * figures or a quiet machine and applies one change through a lambda, so each case shows only the
 * reasons it sets off; the expected lines are listed in the order they are returned. The suites
 * cover sample spread and the tick clock, other programs and hypervisor steal, runs falling into
 * two groups, a processor slowing on quiet runs and machine state. The last test bounds every
 * line's width at 80 columns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figures/FigureWarnings.h"

namespace keldoran {
namespace {

using Lines = std::vector<std::string>;

// Five precise runs within 1 %, the processor's own time nearly all of the wall time.
TestFigures quietFigures() {
  // The scores have a CV of about 0.22% (sample SD 2.24 of mean 1001), and processor time is 5.9 /
  // 6.0 = 98% of wall time, so no line is expected.
  TestFigures figures;
  figures.name = "Processor";
  figures.scores = {1000, 1004, 998, 1002, 1001};
  figures.elapsedSeconds = {1.2, 1.2, 1.2, 1.2, 1.2};
  figures.wallSeconds = 6.0;
  figures.processorSeconds = 5.9;
  return figures;
}

struct TestWarningCase {
  const char* name;
  TestFigures figures;
  Lines expected;
};

class TestWarningsTest : public ::testing::TestWithParam<TestWarningCase> {};

TEST_P(TestWarningsTest, OneLinePerReasonNoneForQuietFigures) {
  EXPECT_EQ(testWarnings(GetParam().figures), GetParam().expected);
}

template <typename Change>
TestFigures quietExcept(Change change) {
  // Each case gets its own copy, changed only by the lambda.
  TestFigures figures = quietFigures();
  change(figures);
  return figures;
}

const std::string kOneTick =
    "Processor: ended in one tick, too fast to time; use KELDORAN_CLOCK=precise";

// For 1000, 1100 and 950, the sample SD is 76.4 on a mean of 1016.7, giving 7.5%. Processor time
// of 4.5 / 6.0 reads as 75%. A processor time that is not known gives no line at all.
INSTANTIATE_TEST_SUITE_P(
    Samples, TestWarningsTest,
    ::testing::Values(
        TestWarningCase{"QuietAndAgreeing", quietFigures(), {}},
        TestWarningCase{"OneRunHasNoSpread",
                        quietExcept([](TestFigures& f) { f.scores = {1000}; }),
                        {}},
        TestWarningCase{"SpreadAboveThreePerCent",
                        quietExcept([](TestFigures& f) { f.scores = {1000, 1100, 950}; }),
                        {"Processor: runs spread 7.5% (CV above 3%)"}},
        TestWarningCase{"TickClockWithinOneTick", quietExcept([](TestFigures& f) {
                          // Only the middle run, at 0.05 s, lies within one tick, and that one run
                          // is enough to give the line, once.
                          f.onTickClock = true;
                          f.elapsedSeconds = {0.22, 0.05, 0.22};
                        }),
                        {kOneTick}},
        // Rounded to hundredths, one tick reads 0.06; two ticks, 0.11, are a measurement.
        TestWarningCase{"TickClockOneTickRoundedUp", quietExcept([](TestFigures& f) {
                          f.onTickClock = true;
                          f.elapsedSeconds = {0.06};
                        }),
                        {kOneTick}},
        TestWarningCase{"TickClockTwoTicks", quietExcept([](TestFigures& f) {
                          // 0.11 s is two ticks, long enough to count as a measurement.
                          f.onTickClock = true;
                          f.elapsedSeconds = {0.11};
                        }),
                        {}},
        TestWarningCase{"PreciseClockIsNeverACeiling",
                        quietExcept([](TestFigures& f) { f.elapsedSeconds = {0.007}; }),
                        {}},
        TestWarningCase{"ProcessorShared",
                        quietExcept([](TestFigures& f) { f.processorSeconds = 4.5; }),
                        {"Processor: processor shared (CPU time 75% of wall time)"}},
        TestWarningCase{"ProcessorTimeUnknown",
                        quietExcept([](TestFigures& f) { f.processorSeconds.reset(); }),
                        {}},
        TestWarningCase{"EveryReasonAtOnce", quietExcept([](TestFigures& f) {
                          // 0.0549 s is within a tick. Scores of 100 and 200 give an SD of 70.7 on
                          // a mean of 150, so 47.1%. 3.0 / 6.0 gives 50%.
                          f.onTickClock = true;
                          f.elapsedSeconds = {0.0549, 0.0549};
                          f.scores = {100, 200};
                          f.processorSeconds = 3.0;
                        }),
                        {kOneTick, "Processor: runs spread 47.1% (CV above 3%)",
                         "Processor: processor shared (CPU time 50% of wall time)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each run's shares of two cores: what other programs and the hypervisor took while it ran.
TestFigures sharedFigures(std::vector<std::optional<double>> other,
                          std::vector<std::optional<double>> steal, unsigned cores = 2) {
  TestFigures figures = quietFigures();
  // Scores are cut or padded with 1000 to one per share, so spread stays under 3% and only
  // interference lines appear.
  figures.scores.resize(other.size(), 1000);
  figures.otherProcessorShares = std::move(other);
  figures.stealShares = std::move(steal);
  figures.coreCount = cores;
  return figures;
}

// The cases bound the cut-offs: an other-programs share of 0.25 is quiet and 0.3 is disturbed,
// while steal of 0.05 is quiet and 0.06 is disturbed. A single run reads "during the test";
// several read "k of n runs", where runs with an unknown share count in neither k nor n.
INSTANTIATE_TEST_SUITE_P(
    Interference, TestWarningsTest,
    ::testing::Values(
        TestWarningCase{"QuietRunsBesideOtherQuietPrograms",
                        sharedFigures({0.02, 0.25, 0.1}, {0.0, 0.05, 0.01}),
                        {}},
        TestWarningCase{"UnknownShares", sharedFigures({std::nullopt}, {std::nullopt}), {}},
        TestWarningCase{"OtherProgramsInTheOneRun",
                        sharedFigures({0.48}, {0.0}),
                        {"Processor: other programs used 48% of 2 cores during the test"}},
        TestWarningCase{"OtherProgramsOnOneCore",
                        sharedFigures({0.9}, {0.0}, 1),
                        {"Processor: other programs used 90% of 1 core during the test"}},
        // The largest share among the disturbed runs, of the runs whose share is known.
        TestWarningCase{
            "OtherProgramsInSomeRuns",
            sharedFigures({0.1, 0.48, 0.3, std::nullopt, 0.05}, {0.0, 0.0, 0.0, 0.0, 0.0}),
            {"Processor: other programs used 48% of 2 cores in 2 of 4 runs"}},
        TestWarningCase{"StealInTheOneRun",
                        sharedFigures({0.0}, {0.12}),
                        {"Processor: steal 12%: the hypervisor took the processor"}},
        TestWarningCase{"StealInSomeRuns",
                        sharedFigures({0.0, 0.0, 0.0}, {0.02, 0.3, 0.06}),
                        {"Processor: steal 30% in 2 of 3 runs: taken by the hypervisor"}},
        TestWarningCase{"BothInTheOneRun",
                        sharedFigures({0.6}, {0.2}),
                        {"Processor: other programs used 60% of 2 cores during the test",
                         "Processor: steal 20%: the hypervisor took the processor"}}),
    [](const auto& info) { return std::string(info.param.name); });

TestFigures runsScoring(std::vector<double> scores, std::vector<double> elapsedSeconds = {}) {
  TestFigures figures;
  figures.name = "Video";
  figures.scores = std::move(scores);
  figures.elapsedSeconds = std::move(elapsedSeconds);
  // Only figures given elapsed times are treated as timed on the tick clock.
  figures.onTickClock = !figures.elapsedSeconds.empty();
  return figures;
}

// Scores far apart whose runs fall into two groups; the spread says only that they differ.
const std::vector<double> kTwoGroups{401000, 812000, 376000, 399000,
                                     795000, 428000, 383000, 800000};
const std::string kTwoGroupsSpread = "Video: runs spread 38.3% (CV above 3%)";

// Two groups need a gap wider than 101 to 125 (a ratio of 1.24); 101 to 140 (1.39) is wide enough.
// On the tick clock, 0.11 s against 0.165 s is two ticks against three and so no group, whereas
// 0.11 s against 0.33 s is.
INSTANTIATE_TEST_SUITE_P(
    Groups, TestWarningsTest,
    ::testing::Values(
        TestWarningCase{
            "TwoGroupsFarApart",
            runsScoring(kTwoGroups),
            {kTwoGroupsSpread, "Video: runs in two groups: 5 near 400,000, 3 near 800,000"}},
        TestWarningCase{"OneRunFarOffIsNoGroup",
                        runsScoring({1000, 1002, 998, 1001, 2000}),
                        {"Video: runs spread 37.3% (CV above 3%)"}},
        TestWarningCase{"TwoAgainstTwoIsEnough",
                        runsScoring({100, 101, 140, 141}),
                        {"Video: runs spread 19.2% (CV above 3%)",
                         "Video: runs in two groups: 2 near 100, 2 near 140"}},
        TestWarningCase{"AJumpBelowTheFactorIsSpreadAlone",
                        runsScoring({100, 101, 125, 126}),
                        {"Video: runs spread 12.8% (CV above 3%)"}},
        // Two and three ticks apart is the tick clock's step, not two groups.
        TestWarningCase{"OneTickStepOnTheTickClock",
                        runsScoring({1500, 1500, 1000, 1000}, {0.11, 0.11, 0.165, 0.165}),
                        {"Video: runs spread 23.1% (CV above 3%)"}},
        TestWarningCase{"GroupsTicksApartOnTheTickClock",
                        runsScoring({1500, 1500, 500, 500}, {0.11, 0.11, 0.33, 0.33}),
                        {"Video: runs spread 57.7% (CV above 3%)",
                         "Video: runs in two groups: 2 near 500, 2 near 1,500"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The processor test's runs on a repeating clock: each run's fastest repetition and what other
// programs and the hypervisor took of two cores while it ran.
TestFigures ownWorkTaking(std::vector<double> elapsedSeconds,
                          std::vector<std::optional<double>> other,
                          std::vector<std::optional<double>> steal) {
  TestFigures figures;
  figures.name = "CPU";
  figures.ownWorkAlone = true;
  // Scores are inversely proportional to time: 0.0072 s scores about 1,180,000 and 0.0103 s about
  // 825,000.
  for (const double seconds : elapsedSeconds) figures.scores.push_back(8500.0 / seconds);
  figures.elapsedSeconds = std::move(elapsedSeconds);
  figures.otherProcessorShares = std::move(other);
  figures.stealShares = std::move(steal);
  figures.coreCount = 2;
  return figures;
}

// Each share is at most 0.02, under both the other-programs and steal cut-offs, so every run
// counts as quiet.
const std::vector<std::optional<double>> kFiveQuiet{0.0, 0.01, 0.0, 0.02, 0.0};

// 0.0085 / 0.0071 = 1.197 gives "20% slower". Quiet times within 0.0071–0.0076, at most about 7%
// apart, give nothing. Runs whose slowness is covered by other-programs or steal lines, or whose
// shares are unknown, get no slowdown line.
INSTANTIATE_TEST_SUITE_P(
    QuietSlowdown, TestWarningsTest,
    ::testing::Values(
        // Two of five runs of a quiet report slowed for the whole of their timing.
        TestWarningCase{"TwoOfFiveQuietRunsSlow",
                        ownWorkTaking({0.0072, 0.0103, 0.0071, 0.0104, 0.0072}, kFiveQuiet,
                                      kFiveQuiet),
                        {"CPU: runs spread 19.2% (CV above 3%)",
                         "CPU: runs in two groups: 2 near 820,000, 3 near 1,200,000",
                         "CPU: 46% slower in 2 of 5 quiet runs: the processor slowed"}},
        TestWarningCase{"OneRunSlowOfTwo",
                        ownWorkTaking({0.0071, 0.0085}, {0.0, 0.0}, {0.0, 0.0}),
                        {"CPU: runs spread 12.7% (CV above 3%)",
                         "CPU: 20% slower in 1 of 2 quiet runs: the processor slowed"}},
        TestWarningCase{"WithinTheQuietSpread",
                        ownWorkTaking({0.0071, 0.0073, 0.0076, 0.0072, 0.0074}, kFiveQuiet,
                                      kFiveQuiet),
                        {}},
        // A run that other programs or the hypervisor slowed is explained by their own lines.
        TestWarningCase{"SlowRunsWereBusy",
                        ownWorkTaking({0.0071, 0.0103, 0.0104}, {0.0, 0.6, 0.0}, {0.0, 0.0, 0.3}),
                        {"CPU: runs spread 22.9% (CV above 3%)",
                         "CPU: other programs used 60% of 2 cores in 1 of 3 runs",
                         "CPU: steal 30% in 1 of 3 runs: taken by the hypervisor"}},
        TestWarningCase{"SharesUnknown",
                        ownWorkTaking({0.0071, 0.0103}, {std::nullopt, std::nullopt},
                                      {std::nullopt, std::nullopt}),
                        {"CPU: runs spread 26.0% (CV above 3%)"}},
        // The video and disk tests wait on the display and the disk, the tick clock is too coarse.
        TestWarningCase{"NotTheProgramsOwnWork", [] {
                          TestFigures figures = ownWorkTaking({0.0071, 0.0103}, {0.0, 0.0},
                                                              {0.0, 0.0});
                          // Without ownWorkAlone, the slowdown line is dropped, but the 26.0%
                          // spread of 1,197,000 against 825,000 still warns.
                          figures.ownWorkAlone = false;
                          return figures;
                        }(),
                        {"CPU: runs spread 26.0% (CV above 3%)"}}),
    [](const auto& info) { return std::string(info.param.name); });

MachineState quietMachine() {
  MachineState state;
  state.loadAverage1Minute = 0.2;
  // Load 0.2, a performance governor and mains power: nothing to warn of.
  state.frequencyGovernor = "performance";
  state.onBattery = false;
  return state;
}

struct MachineWarningCase {
  const char* name;
  MachineState start;
  MachineState end;
  Lines expected;
};

class MachineWarningsTest : public ::testing::TestWithParam<MachineWarningCase> {};

TEST_P(MachineWarningsTest, OneLinePerReasonNoneForAQuietMachine) {
  const MachineWarningCase& c = GetParam();
  EXPECT_EQ(machineWarnings(c.start, c.end), c.expected);
}

template <typename Change>
MachineState quietMachineExcept(Change change) {
  MachineState state = quietMachine();
  change(state);
  return state;
}

// A powersave governor seen only at the end, and battery power seen only at the start, each give a
// line. Loads of 3.5 and 2.2 give none, and a state with nothing known gives none either.
INSTANTIATE_TEST_SUITE_P(
    States, MachineWarningsTest,
    ::testing::Values(
        MachineWarningCase{"Quiet", quietMachine(), quietMachine(), {}},
        MachineWarningCase{"NothingKnown", MachineState{}, MachineState{}, {}},
        // The load lags by a minute and counts the program's own earlier runs: what other
        // programs took is measured during each test instead.
        MachineWarningCase{"LoadIsNoWarning",
                           quietMachineExcept([](MachineState& s) { s.loadAverage1Minute = 3.5; }),
                           quietMachineExcept([](MachineState& s) { s.loadAverage1Minute = 2.2; }),
                           {}},
        MachineWarningCase{
            "PowersaveGovernor",
            quietMachine(),
            quietMachineExcept([](MachineState& s) { s.frequencyGovernor = "powersave"; }),
            {"Frequency governor \"powersave\", not \"performance\""}},
        MachineWarningCase{"OnBattery",
                           quietMachineExcept([](MachineState& s) { s.onBattery = true; }),
                           quietMachine(),
                           {"On battery power"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every warning fits the 80 columns of the screen it is printed below, with its "Warning: ",
// for the longest test name, the most runs and a large machine.
TEST(WarningLines, EachFitsEightyColumns) {
  // Every field is pushed to its widest: 1000 runs for four-digit counts, 256 cores, shares of
  // 100%, processor time of 0.1% of wall time, and alternating scores that form two groups. This
  // yields nine lines in all from the two functions.
  TestFigures figures;
  figures.name = "Video";
  figures.onTickClock = true;
  figures.ownWorkAlone = true;
  for (int run = 0; run < 1000; ++run) {
    figures.scores.push_back(run % 2 == 0 ? 4000000 : 8000000);
    figures.elapsedSeconds.push_back(run % 2 == 0 ? 0.5 : 0.01);
  }
  figures.wallSeconds = 1000.0;
  figures.processorSeconds = 1.0;
  figures.otherProcessorShares.assign(1000, 1.0);
  figures.stealShares.assign(1000, 1.0);
  figures.otherProcessorShares.front() = figures.otherProcessorShares[1] = 0.0;
  figures.stealShares.front() = figures.stealShares[1] = 0.0;
  figures.coreCount = 256;
  MachineState busy;
  busy.frequencyGovernor = "conservative";
  busy.onBattery = true;
  Lines lines = testWarnings(figures);
  for (std::string& line : machineWarnings(busy, busy)) lines.push_back(std::move(line));
  ASSERT_EQ(lines.size(), 9u);
  // "Warning: " takes 9 columns, so each line may have at most 71.
  for (const std::string& line : lines) EXPECT_LE(("Warning: " + line).size(), 80u) << line;
}

}  // namespace
}  // namespace keldoran
