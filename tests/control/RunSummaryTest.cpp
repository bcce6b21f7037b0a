#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/RunSummary.h"

namespace keldoran {
namespace {

ProgramRecord completed(RunMode mode, Scores scores) {
  ProgramRecord record;
  record.runMode = mode;
  record.scores = scores;
  record.benchmarkCompleted = true;
  return record;
}

struct SummaryCase {
  const char* name;
  ProgramRecord record;
  std::vector<std::string> expected;
};

class RunSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(RunSummaryTest, SaysWhatTheRunGave) {
  const SummaryContext context{"4.00", "ticks"};
  EXPECT_EQ(runSummary(GetParam().record, context), GetParam().expected);
}

ProgramRecord failedDiskTest() {
  ProgramRecord record;
  record.runMode = RunMode::Full;
  record.failure = ProgramFailure{ErrorCode::PathFileAccessError, 74};
  return record;
}

ProgramRecord abortedFullRun() {
  ProgramRecord record;
  record.runMode = RunMode::Full;
  record.scores.cpu = 812;
  return record;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunSummaryTest,
    ::testing::Values(
        // Today's machines reach six digits; none may be cut or rounded away.
        SummaryCase{
            "FullRunSixDigits",
            completed(RunMode::Full, {152934, 1045443, 115612, 123456}),
            {"KELDORAN 4.00 Results (clock: ticks)", "Processor  Speed: 152934",
             "Video Card Speed: 1045443", "Hard Disk  Speed: 115612", "Overall Speed: 123456",
             "Advice: This system is configured for optimal speed."}},
        SummaryCase{"Processor",
                    completed(RunMode::CpuOnly, {98765, 0, 0, 0}),
                    {"KELDORAN 4.00 Results (clock: ticks)", "CPU Score: 98765"}},
        SummaryCase{"Video",
                    completed(RunMode::VideoOnly, {0, 200000, 0, 0}),
                    {"KELDORAN 4.00 Results (clock: ticks)", "Video Card Score: 200000"}},
        SummaryCase{"Disk",
                    completed(RunMode::DiskOnly, {0, 0, 0, 0}),
                    {"KELDORAN 4.00 Results (clock: ticks)", "Hard Disk Drive Score: 0"}},
        SummaryCase{
            "Aborted", abortedFullRun(), {"KELDORAN 4.00: *** Testing Aborted By User ***"}},
        SummaryCase{"Failed",
                    failedDiskTest(),
                    {"KELDORAN 4.00: CRITICAL ERROR! Run-Time error # 75 at line # 74 has "
                     "occured."}},
        SummaryCase{"HelpRunsNoTest", ProgramRecord{}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunSummaryText, EveryLineEndsInANewline) {
  EXPECT_EQ(summaryText({"a", "b"}), "a\nb\n");
  EXPECT_EQ(summaryText({}), "");
}

}  // namespace
}  // namespace keldoran
