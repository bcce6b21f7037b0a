#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/RunSummary.h"

namespace keldoran {
namespace {

RunRecord runOf(RunMode mode, Scores scores) {
  RunRecord run;
  const auto result = [](float score) { return TestResult{TestOutcome::Completed, score, {}}; };
  if (mode == RunMode::Full || mode == RunMode::CpuOnly) run.cpu = result(scores.cpu);
  if (mode == RunMode::Full || mode == RunMode::VideoOnly) run.video = result(scores.video);
  if (mode == RunMode::Full || mode == RunMode::DiskOnly) run.disk = result(scores.disk);
  if (mode == RunMode::Full) run.overall = scores.overall;
  return run;
}

ProgramRecord completed(RunMode mode, std::vector<Scores> runs) {
  ProgramRecord record;
  record.runMode = mode;
  for (const Scores& scores : runs) record.runs.push_back(runOf(mode, scores));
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
  const SummaryContext context{"1.23", "ticks", ""};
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
  record.runs.push_back(runOf(RunMode::CpuOnly, {812, 0, 0, 0}));
  return record;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunSummaryTest,
    ::testing::Values(
        // Today's machines reach six digits; none may be cut or rounded away.
        SummaryCase{
            "FullRunSixDigits",
            completed(RunMode::Full, {{152934, 1045443, 115612, 123456}}),
            {"KELDORAN 1.23 Results (clock: ticks)", "Processor  Speed: 152934",
             "Video Card Speed: 1045443", "Hard Disk  Speed: 115612", "Overall Speed: 123456",
             "Advice: This system is configured for optimal speed."}},
        SummaryCase{"Processor",
                    completed(RunMode::CpuOnly, {{98765, 0, 0, 0}}),
                    {"KELDORAN 1.23 Results (clock: ticks)", "CPU Score: 98765"}},
        SummaryCase{"Video",
                    completed(RunMode::VideoOnly, {{0, 200000, 0, 0}}),
                    {"KELDORAN 1.23 Results (clock: ticks)", "Video Card Score: 200000"}},
        SummaryCase{"Disk",
                    completed(RunMode::DiskOnly, {{0, 0, 0, 0}}),
                    {"KELDORAN 1.23 Results (clock: ticks)", "Hard Disk Drive Score: 0"}},
        SummaryCase{
            "Aborted", abortedFullRun(), {"KELDORAN 1.23: *** Testing Aborted By User ***"}},
        SummaryCase{"Failed",
                    failedDiskTest(),
                    {"KELDORAN 1.23: CRITICAL ERROR! Run-Time error # 75 at line # 74 has "
                     "occured."}},
        // The last run's scores, as its screens showed them, with the spread of every run.
        SummaryCase{"ThreeRuns",
                    completed(RunMode::Full,
                              {{900, 300, 100, 700}, {1000, 200, 140, 800}, {950, 250, 120, 600}}),
                    {"KELDORAN 1.23 Results (clock: ticks)",
                     "Processor  Speed: 950 (3 runs: median 950, CV 5.3%)",
                     "Video Card Speed: 250 (3 runs: median 250, CV 20.0%)",
                     "Hard Disk  Speed: 120 (3 runs: median 120, CV 16.7%)",
                     "Overall Speed: 600 (3 runs: median 700, CV 14.3%)",
                     "Advice: The Video Card must be changed!"}},
        SummaryCase{"HelpRunsNoTest", ProgramRecord{}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunSummaryMeasured, AnyMeasuredLineComesFirstSoTheScoresCloseTheOutput) {
  const SummaryContext context{"1.23", "precise", "precise clock; display headless"};
  EXPECT_EQ(runSummary(completed(RunMode::CpuOnly, {{98765, 0, 0, 0}, {98700, 0, 0, 0}}), context),
            (std::vector<std::string>{"Measured: precise clock; display headless",
                                      "KELDORAN 1.23 Results (clock: precise)",
                                      "CPU Score: 98700 (2 runs: median 98732.5, CV 0.0%)"}));
  EXPECT_EQ(runSummary(ProgramRecord{}, context), std::vector<std::string>{});
}

TEST(RunSummaryText, EveryLineEndsInANewline) {
  EXPECT_EQ(summaryText({"a", "b"}), "a\nb\n");
  EXPECT_EQ(summaryText({}), "");
}

}  // namespace
}  // namespace keldoran
