#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/RunSummary.h"

namespace keldoran {
namespace {

RunRecord runOf(RunMode mode, Scores scores) {
  RunRecord run;
  const auto result = [](float score) { return TestResult{TestOutcome::Completed, score, {}}; };
  for (const Workload workload : kWorkloads) {
    if (runsWorkload(mode, workload)) run.test(workload) = result(scores.of(workload));
  }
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
  SummaryReader reader;
  ProgramRecord record;
  std::vector<std::string> expected;
};

class RunSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(RunSummaryTest, SaysWhatTheRunGave) {
  SummaryContext context{"1.23", "ticks", ""};
  context.reader = GetParam().reader;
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

constexpr SummaryReader kScript = SummaryReader::Script;
constexpr SummaryReader kTerminal = SummaryReader::Terminal;

INSTANTIATE_TEST_SUITE_P(
    Runs, RunSummaryTest,
    ::testing::Values(
        // Today's machines reach six digits; none may be cut or rounded away.
        SummaryCase{
            "FullRunSixDigits", kScript,
            completed(RunMode::Full, {{152934, 1045443, 115612, 123456}}),
            {"KELDORAN 1.23 Results (clock: ticks)", "Processor  Speed: 152934",
             "Video Card Speed: 1045443", "Hard Disk  Speed: 115612", "Overall Speed: 123456",
             "Advice: This system is configured for optimal speed."}},
        SummaryCase{"Processor", kScript, completed(RunMode::CpuOnly, {{98765, 0, 0, 0}}),
                    {"KELDORAN 1.23 Results (clock: ticks)", "CPU Score: 98765"}},
        SummaryCase{"Video", kScript, completed(RunMode::VideoOnly, {{0, 200000, 0, 0}}),
                    {"KELDORAN 1.23 Results (clock: ticks)", "Video Card Score: 200000"}},
        SummaryCase{"Disk", kScript, completed(RunMode::DiskOnly, {{0, 0, 0, 0}}),
                    {"KELDORAN 1.23 Results (clock: ticks)", "Hard Disk Drive Score: 0"}},
        SummaryCase{"Aborted", kScript, abortedFullRun(),
                    {"KELDORAN 1.23: *** Testing Aborted By User ***"}},
        SummaryCase{"Failed", kScript, failedDiskTest(),
                    {"KELDORAN 1.23: CRITICAL ERROR! Run-Time error # 75 at line # 74 has "
                     "occured."}},
        // The last run's scores, as its screens showed them, with the spread of every run.
        SummaryCase{"ThreeRuns", kScript,
                    completed(RunMode::Full,
                              {{900, 300, 100, 700}, {1000, 200, 140, 800}, {950, 250, 120, 600}}),
                    {"KELDORAN 1.23 Results (clock: ticks)",
                     "Processor  Speed: 950 (3 runs: median 950, CV 5.3%)",
                     "Video Card Speed: 250 (3 runs: median 250, CV 20.0%)",
                     "Hard Disk  Speed: 120 (3 runs: median 120, CV 16.7%)",
                     "Overall Speed: 600 (3 runs: median 700, CV 14.3%)",
                     "Advice: The Video Card must be changed!"}},
        SummaryCase{"HelpRunsNoTest", kScript, ProgramRecord{}, {}},
        // In a terminal the chart is gone, but a single score, the abort and the error still
        // stand on the last screen above the summary.
        SummaryCase{"FullRunInATerminal", kTerminal,
                    completed(RunMode::Full, {{152934, 1045443, 115612, 123456}}),
                    {"KELDORAN 1.23 Results (clock: ticks)", "Processor  Speed: 152934",
                     "Video Card Speed: 1045443", "Hard Disk  Speed: 115612",
                     "Overall Speed: 123456",
                     "Advice: This system is configured for optimal speed."}},
        SummaryCase{"ProcessorInATerminal", kTerminal,
                    completed(RunMode::CpuOnly, {{98765, 0, 0, 0}}),
                    {"KELDORAN 1.23 Results (clock: ticks)"}},
        SummaryCase{"DiskOfTwoRunsInATerminal", kTerminal,
                    completed(RunMode::DiskOnly, {{0, 0, 900, 0}, {0, 0, 1000, 0}}),
                    {"KELDORAN 1.23 Results (clock: ticks)",
                     "Hard Disk Drive Score: 1000 (2 runs: median 950, CV 7.4%)"}},
        SummaryCase{"AbortedInATerminal", kTerminal, abortedFullRun(), {}},
        SummaryCase{"FailedInATerminal", kTerminal, failedDiskTest(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr const char* kMeasured =
    "tick clock; display terminal (xterm-256color); drive ext2/3/4 on /dev/vda; RelWithDebInfo "
    "build, GNU 12.2.0; AMD EPYC, 2 cores; Linux 6.18.44-fc-v1607";

TEST(RunSummaryMeasured, AScriptGetsTheHeadingThenOneMeasuredLineThenTheScores) {
  const SummaryContext context{"1.23", "precise", kMeasured};
  EXPECT_EQ(runSummary(completed(RunMode::CpuOnly, {{98765, 0, 0, 0}, {98700, 0, 0, 0}}), context),
            (std::vector<std::string>{"KELDORAN 1.23 Results (clock: precise)",
                                      std::string("Measured: ") + kMeasured,
                                      "CPU Score: 98700 (2 runs: median 98732.5, CV 0.0%)"}));
  EXPECT_EQ(runSummary(ProgramRecord{}, context), std::vector<std::string>{});
}

TEST(RunSummaryMeasured, ATerminalGetsItBrokenAtItsPartsToFitTheWidth) {
  SummaryContext context{"1.23", "ticks", kMeasured, SummaryReader::Terminal, 80};
  const ProgramRecord record = completed(RunMode::CpuOnly, {{98765, 0, 0, 0}});
  EXPECT_EQ(runSummary(record, context),
            (std::vector<std::string>{
                "KELDORAN 1.23 Results (clock: ticks)",
                "Measured: tick clock; display terminal (xterm-256color);",
                "  drive ext2/3/4 on /dev/vda; RelWithDebInfo build, GNU 12.2.0;",
                "  AMD EPYC, 2 cores; Linux 6.18.44-fc-v1607"}));

  for (const int columns : {80, 60, 40, 20}) {
    SCOPED_TRACE(columns);
    context.terminalColumns = columns;
    const std::vector<std::string> lines = runSummary(record, context);
    std::string rejoined;
    for (std::size_t at = 1; at < lines.size(); ++at) {
      const std::string& line = lines[at];
      // Only a part wider on its own than the terminal may pass its edge.
      if (line.size() > static_cast<std::size_t>(columns)) {
        EXPECT_EQ(line.find("; "), std::string::npos) << "two parts past the edge: " << line;
      }
      rejoined += at == 1 ? line : " " + line.substr(2);
    }
    EXPECT_EQ(rejoined, std::string("Measured: ") + kMeasured);
  }
}

TEST(RunSummaryText, EveryLineEndsInANewline) {
  EXPECT_EQ(summaryText({"a", "b"}), "a\nb\n");
  EXPECT_EQ(summaryText({}), "");
}

}  // namespace
}  // namespace keldoran
