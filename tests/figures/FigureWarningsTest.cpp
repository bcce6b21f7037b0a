#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figures/FigureWarnings.h"

namespace keldoran {
namespace {

using Lines = std::vector<std::string>;

// Five precise runs within 1 %, the processor's own time nearly all of the wall time.
TestFigures quietFigures() {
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
  TestFigures figures = quietFigures();
  change(figures);
  return figures;
}

const std::string kOneTick =
    "Processor: ended within a tick, a ceiling; use KELDORAN_CLOCK=precise";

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
                          f.onTickClock = true;
                          f.elapsedSeconds = {0.0549, 0.0549};
                          f.scores = {100, 200};
                          f.processorSeconds = 3.0;
                        }),
                        {kOneTick, "Processor: runs spread 47.1% (CV above 3%)",
                         "Processor: processor shared (CPU time 50% of wall time)"}}),
    [](const auto& info) { return std::string(info.param.name); });

MachineState quietMachine() {
  MachineState state;
  state.loadAverage1Minute = 0.2;
  state.frequencyGovernor = "performance";
  state.onBattery = false;
  return state;
}

struct MachineWarningCase {
  const char* name;
  MachineState start;
  MachineState end;
  unsigned coreCount;
  Lines expected;
};

class MachineWarningsTest : public ::testing::TestWithParam<MachineWarningCase> {};

TEST_P(MachineWarningsTest, OneLinePerReasonNoneForAQuietMachine) {
  const MachineWarningCase& c = GetParam();
  EXPECT_EQ(machineWarnings(c.start, c.end, c.coreCount), c.expected);
}

template <typename Change>
MachineState quietMachineExcept(Change change) {
  MachineState state = quietMachine();
  change(state);
  return state;
}

INSTANTIATE_TEST_SUITE_P(
    States, MachineWarningsTest,
    ::testing::Values(
        MachineWarningCase{"Quiet", quietMachine(), quietMachine(), 2, {}},
        MachineWarningCase{"NothingKnown", MachineState{}, MachineState{}, 2, {}},
        MachineWarningCase{"BusyAtTheStart",
                           quietMachineExcept([](MachineState& s) { s.loadAverage1Minute = 2.5; }),
                           quietMachine(),
                           4,
                           {"Machine busy: load 2.50 on 4 cores at the start"}},
        MachineWarningCase{"HalfTheCoresIsNotAbove",
                           quietMachineExcept([](MachineState& s) { s.loadAverage1Minute = 1.0; }),
                           quietMachine(),
                           2,
                           {}},
        // The run's own busy thread counts in the end's load.
        MachineWarningCase{"OwnLoadAtTheEnd", quietMachine(),
                           quietMachineExcept([](MachineState& s) { s.loadAverage1Minute = 1.9; }),
                           2,
                           {}},
        MachineWarningCase{"BusyAtTheEnd", quietMachine(),
                           quietMachineExcept([](MachineState& s) { s.loadAverage1Minute = 2.2; }),
                           2,
                           {"Machine busy: load 2.20 on 2 cores at the end"}},
        MachineWarningCase{
            "PowersaveGovernor", quietMachine(),
            quietMachineExcept([](MachineState& s) { s.frequencyGovernor = "powersave"; }),
            2,
            {"Frequency governor \"powersave\", not \"performance\""}},
        MachineWarningCase{"OnBattery",
                           quietMachineExcept([](MachineState& s) { s.onBattery = true; }),
                           quietMachine(),
                           2,
                           {"On battery power"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every warning fits the 80 columns of the screen it is printed below, with its "Warning: ",
// for the longest test name and a large machine.
TEST(WarningLines, EachFitsEightyColumns) {
  TestFigures figures;
  figures.name = "Video Card";
  figures.onTickClock = true;
  figures.scores = {1000, 1500, 100000};
  figures.elapsedSeconds = {0.01, 0.01, 0.01};
  figures.wallSeconds = 1000.0;
  figures.processorSeconds = 1.0;
  MachineState busy;
  busy.loadAverage1Minute = 1234.56;
  busy.frequencyGovernor = "conservative";
  busy.onBattery = true;
  Lines lines = testWarnings(figures);
  for (std::string& line : machineWarnings(busy, busy, 256)) lines.push_back(std::move(line));
  ASSERT_EQ(lines.size(), 6u);
  for (const std::string& line : lines) EXPECT_LE(("Warning: " + line).size(), 80u) << line;
}

}  // namespace
}  // namespace keldoran
