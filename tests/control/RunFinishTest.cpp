/*
 * Tests finishRun, the last step of a run. It writes the text summary to a given descriptor,
 * writes the JSON report and the history row when they are configured, and merges their failures
 * into the exit status and a list of complaints. A parameterised suite runs each combination of
 * ended status, picture error and report path through one check, with each case in a fresh scratch
 * directory. Separate tests cover scratch left on the drive, a history that cannot be written, and
 * whether the summary, report file and history row agree on one report.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ScratchDirectory.h"
#include "control/RunFinish.h"
#include "history/RunHistory.h"
#include "report/ReportFile.h"

namespace keldoran {
namespace {

// A one-run processor-only record with a completed result and benchmarkCompleted set. This is the
// only kind of record for which a report is expected.
ProgramRecord completedCpuRun() {
  ProgramRecord record;
  record.runMode = RunMode::CpuOnly;
  record.runs.emplace_back().test(Workload::Processor) =
      TestResult{TestOutcome::Completed, 812, {}};
  record.benchmarkCompleted = true;
  return record;
}

// benchmarkCompleted stays false here. finishRun then prints the aborted line and writes no report
// even when a report path is set.
ProgramRecord abortedCpuRun() {
  ProgramRecord record;
  record.runMode = RunMode::CpuOnly;
  record.runs.emplace_back().test(Workload::Processor) = TestResult{TestOutcome::Aborted, 0, {}};
  return record;
}

// The two trailing members are left value-initialised, and only the file choice and path are
// filled.
HistoryPlace historyIn(const std::filesystem::path& file) {
  return {HistoryChoice::File, file, {}, {}};
}

// Selects the report path a case uses. InAMissingFolder names a folder never created, so writing
// there fails.
enum class ReportPath { None, Writable, InAMissingFolder };

// One row of the parameterised suite, pairing what the run brought to finishRun with what it must
// give back.
struct FinishCase {
  std::string name;
  ProgramRecord record;
  ExitStatus ended;
  std::string screenshotError;
  ReportPath report;
  ExitStatus expectedStatus;
  std::vector<std::string> expectedComplaints;  // "REPORT" stands for the report's complaint
  // Whether the report file must exist afterwards. It is checked on disk, not taken from
  // finishRun's result.
  bool reportWritten;
};

class RunFinishCases : public ::testing::TestWithParam<FinishCase> {
 protected:
  test::ScratchDirectory scratch_;

  // This is computed from the case and the fixture's scratch directory. Calling it twice in one
  // test gives the same path, which the complaint check and the existence check both rely on.
  std::filesystem::path reportPath() const {
    switch (GetParam().report) {
      case ReportPath::None:
        return {};
      case ReportPath::Writable:
        return scratch_.path() / "report.json";
      case ReportPath::InAMissingFolder:
        return scratch_.path() / "missing" / "report.json";
    }
    // Only reached for a value outside the enum, since every enumerator returns inside the switch.
    return {};
  }

  // Reads the whole file. A file that cannot be opened yields an empty string.
  static std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TEST_P(RunFinishCases, KeepsSummaryAndReportAndMergesTheStatus) {
  const FinishCase& c = GetParam();
  const std::filesystem::path summaryPath = scratch_.path() / "summary.txt";
  // finishRun is given a raw descriptor, so the test opens and closes it itself. The file is only
  // read back after the close.
  const int summaryDescriptor = ::open(summaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(summaryDescriptor, 0);
  RunConfiguration configuration;
  configuration.reportPath = reportPath();
  RunCircumstances circumstances;
  circumstances.programVersion = "4.00";
  circumstances.status = c.ended;
  circumstances.screenshotError = c.screenshotError;
  ProgramRecord record = c.record;
  // The summary header names this clock, which is where "clock: precise" in the expected first
  // line comes from.
  record.measurement.clock = ClockKind::Precise;

  const FinishedRun finished =
      finishRun(record, configuration, circumstances, SummaryOutput{summaryDescriptor});
  ::close(summaryDescriptor);

  EXPECT_EQ(finished.status, c.expectedStatus);
  std::vector<std::string> expected = c.expectedComplaints;
  // The report error ends with a reason from the system that varies by host. Only this fixed
  // prefix is compared, with the path included.
  for (std::string& line : expected)
    if (line == "REPORT") line = "cannot write the report to " + reportPath().string() + ": ";
  ASSERT_EQ(finished.complaints.size(), expected.size());
  // rfind(prefix, 0) == 0 is a starts-with test. The complaints must come in the listed order,
  // picture before report.
  for (std::size_t index = 0; index < expected.size(); ++index)
    EXPECT_EQ(finished.complaints[index].rfind(expected[index], 0), 0u)
        << finished.complaints[index];
  // An empty path means no report was asked for, so nothing may exist. exists is not called on an
  // empty path.
  EXPECT_EQ(!reportPath().empty() && std::filesystem::exists(reportPath()), c.reportWritten);

  // The summary is written whatever else fails, naming the clock the tests were timed on.
  const std::string summary = fileText(summaryPath);
  // A completed record's summary must start with the results header. An aborted one must be
  // exactly the single aborted line, with nothing after it.
  if (c.record.benchmarkCompleted)
    EXPECT_EQ(summary.rfind("KELDORAN 4.00 Results (clock: precise)\n", 0), 0u) << summary;
  else
    EXPECT_EQ(summary, "KELDORAN 4.00: *** Testing Aborted By User ***\n");
}

constexpr auto kCompleted = ExitStatus::Completed;
constexpr auto kNotWritten = ExitStatus::OutputNotWritten;
// The complaint expected whenever the ended status is WindowLost, listed before the report's.
const std::string kWindowGone = "the window system went away; the program ended there";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    RunFinish, RunFinishCases,
    ::testing::Values(
        FinishCase{"completed without a report", completedCpuRun(), kCompleted, "",
                   ReportPath::None, kCompleted, {}, false},
        FinishCase{"completed with a report", completedCpuRun(), kCompleted, "",
                   ReportPath::Writable, kCompleted, {}, true},
        FinishCase{"a report that cannot be written", completedCpuRun(), kCompleted, "",
                   ReportPath::InAMissingFolder, kNotWritten, {"REPORT"}, false},
        FinishCase{"a picture that cannot be written", completedCpuRun(), kCompleted,
                   "cannot save the picture", ReportPath::Writable, kNotWritten,
                   {"cannot save the picture"}, true},
        FinishCase{"both outputs lost, both said", completedCpuRun(), kCompleted,
                   "cannot save the picture", ReportPath::InAMissingFolder, kNotWritten,
                   {"cannot save the picture", "REPORT"}, false},
        // A lost output never hides a worse end.
        FinishCase{"window lost and no report", completedCpuRun(), ExitStatus::WindowLost, "",
                   ReportPath::InAMissingFolder, ExitStatus::WindowLost,
                   {kWindowGone, "REPORT"}, false},
        FinishCase{"failed run and no picture", abortedCpuRun(), ExitStatus::Failed,
                   "cannot save the picture", ReportPath::None, ExitStatus::Failed,
                   {"cannot save the picture"}, false},
        FinishCase{"an aborted run writes no report", abortedCpuRun(), kCompleted, "",
                   ReportPath::Writable, kCompleted, {}, false}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });
// clang-format on

// Scratch the disk test could not remove is said whatever the end, and turns only a completed
// run's status.
TEST(RunFinish, SaysWhatTheDiskTestLeftOnTheDrive) {
  // Only this text is given to finishRun. The test then checks that the same string comes back as
  // a complaint, unchanged.
  const std::string left = "could not remove /d/KELDORAN.TAG (Input/output error); the next run";
  const struct {
    ExitStatus ended;
    ExitStatus expected;
  } cases[] = {
      {kCompleted, kNotWritten},
      {ExitStatus::Failed, ExitStatus::Failed},
      {ExitStatus::WindowLost, ExitStatus::WindowLost},
  };
  // The summary text is not checked here, so it is written to /dev/null.
  const int summary = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(summary, 0);
  for (const auto& c : cases) {
    RunCircumstances circumstances;
    circumstances.status = c.ended;
    circumstances.scratchLeft = left;
    const FinishedRun finished =
        finishRun(abortedCpuRun(), RunConfiguration{}, circumstances, SummaryOutput{summary});
    EXPECT_EQ(finished.status, c.expected) << exitCodeOf(c.ended);
    // Exactly one copy is expected, so the scratch message must not be added twice when another
    // path also reports it. Completed becomes OutputNotWritten, while Failed and WindowLost are
    // kept.
    EXPECT_EQ(std::count(finished.complaints.begin(), finished.complaints.end(), left), 1)
        << exitCodeOf(c.ended);
  }
  ::close(summary);
}

// A completed run lands in the history it is given; a history that cannot be written is said and
// costs the run nothing but its status.
TEST(RunFinish, RecordsACompletedRunInTheHistory) {
  test::ScratchDirectory scratch;
  const std::filesystem::path history = scratch.path() / "history.db";
  const std::filesystem::path blocked = scratch.path() / "a-file" / "history.db";
  // A regular file named a-file is put where the history's folder would be. Creating
  // blocked/history.db under it then fails.
  std::ofstream(scratch.path() / "a-file") << "not a folder";
  const int summary = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(summary, 0);
  RunConfiguration configuration;
  configuration.history = historyIn(history);
  // The same configuration object is used twice. Only the history place changes between the
  // recorded and the lost run.
  const FinishedRun recorded =
      finishRun(completedCpuRun(), configuration, RunCircumstances{}, SummaryOutput{summary});
  configuration.history = historyIn(blocked);
  const FinishedRun lost =
      finishRun(completedCpuRun(), configuration, RunCircumstances{}, SummaryOutput{summary});
  ::close(summary);

  EXPECT_EQ(recorded.status, kCompleted);
  EXPECT_TRUE(recorded.complaints.empty());
  auto opened = RunHistory::open(history);
  ASSERT_TRUE(std::holds_alternative<RunHistory>(opened)) << std::get<std::string>(opened);
  // One finishRun call with a writable history adds exactly one row.
  EXPECT_EQ(std::get<RunHistory>(opened).runCount(), 1u);
  EXPECT_EQ(lost.status, kNotWritten);
  ASSERT_EQ(lost.complaints.size(), 1u);
  // The complaint must name the history path that failed, whatever reason text follows.
  EXPECT_NE(lost.complaints[0].find(blocked.string()), std::string::npos) << lost.complaints[0];
}

// Three noisy full runs on a machine whose governor saves power, the video test disturbed by other
// programs in one run, finished once: the summary, the report file and the history row give the
// same advice, scores, intervals and warnings, all of them the finished run's one report.
TEST(RunFinish, TheSummaryTheReportAndTheHistoryRenderOneValue) {
  test::ScratchDirectory scratch;
  ProgramRecord record;
  record.runMode = RunMode::Full;
  record.measurement.clock = ClockKind::Precise;
  // Each row is one run, and each column is indexed by indexOf(workload). The fourth column is
  // also used as the run's overall score.
  const float scores[][4] = {{900, 300, 100, 700}, {1000, 200, 140, 800}, {950, 250, 120, 600}};
  for (const auto& run : scores) {
    RunRecord& added = record.runs.emplace_back();
    for (const Workload workload : kWorkloads)
      added.test(workload) = TestResult{TestOutcome::Completed, run[indexOf(workload)], {}, {}};
    // Only the second run, the one with a processor score of 1000, has other programs using 48%.
    // That gives the "in 1 of 3 runs" warning below.
    added.test(Workload::Video)->samples.otherProcessorShare = run[0] == 1000 ? 0.48 : 0.02;
    added.test(Workload::Video)->samples.coreCount = 2;
    added.overall = run[3];
  }
  record.benchmarkCompleted = true;
  record.advice = "The Video Card must be changed!";
  RunConfiguration configuration;
  configuration.reportPath = scratch.path() / "report.json";
  configuration.history = historyIn(scratch.path() / "history.db");
  RunCircumstances circumstances;
  circumstances.host.coreCount = 2;
  // The start load of 3.5 is expected to add no warning. The powersave governor seen at the end
  // does add one.
  circumstances.machineAtStart.emplace().loadAverage1Minute = 3.5;
  circumstances.machineAtEnd.emplace().frequencyGovernor = "powersave";
  const std::filesystem::path summaryPath = scratch.path() / "summary.txt";
  const int summary = ::open(summaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(summary, 0);

  const FinishedRun finished =
      finishRun(record, configuration, circumstances, SummaryOutput{summary});
  ::close(summary);
  ASSERT_EQ(finished.status, kCompleted);
  ASSERT_TRUE(finished.report);

  const auto file = readReportFile(configuration.reportPath);
  ASSERT_TRUE(std::holds_alternative<Report>(file)) << std::get<std::string>(file);
  auto opened = RunHistory::open(configuration.history.file);
  ASSERT_TRUE(std::holds_alternative<RunHistory>(opened)) << std::get<std::string>(opened);
  // Rows are looked up by this host's name with no second filter and a limit of 20. A single
  // finishRun must have stored exactly one row.
  auto rows = std::get<RunHistory>(opened).query({thisHostName(), std::nullopt, 20});
  ASSERT_TRUE(std::holds_alternative<std::vector<RecordedRun>>(rows))
      << std::get<std::string>(rows);
  ASSERT_EQ(std::get<std::vector<RecordedRun>>(rows).size(), 1u);
  const Report& stored = std::get<std::vector<RecordedRun>>(rows)[0].report;

  // Each figure the summary gives, as rendered from a report.
  const auto summaryLinesOf = [](const Report& report) {
    // Renders summary lines from a report with a default context. Comparing its lines from the
    // file and from the history row with the printed text shows all three agree.
    return completedRunSummary(report, SummaryContext{});
  };
  std::ifstream text(summaryPath);
  std::vector<std::string> printed;
  for (std::string line; std::getline(text, line);) printed.push_back(line);
  EXPECT_EQ(printed, summaryLinesOf(std::get<Report>(file)));
  EXPECT_EQ(printed, summaryLinesOf(stored));
  // The spreads are the sample standard deviation over the mean. For processor scores 900, 1000
  // and 950 that is 50/950, or 5.3%. Video 300, 200, 250 gives 50/250, 20.0%. Disk gives 20/120,
  // 16.7%, and overall gives 100/700, 14.3%. The overall line shows its median 700 and the last
  // run's 600.
  const std::vector<std::string> expected{
      "Warning: CPU: runs spread 5.3% (CV above 3%)",
      "Warning: Video: runs spread 20.0% (CV above 3%)",
      "Warning: Video: other programs used 48% of 2 cores in 1 of 3 runs",
      "Warning: Disk: runs spread 16.7% (CV above 3%)",
      "Warning: Overall: runs spread 14.3% (CV above 3%)",
      "Warning: Frequency governor \"powersave\", not \"performance\"",
      "Processor  Speed: 950 ± 5.3 % (75 % interval; median of 3 runs; last run 950)",
      "Video Card Speed: 250 ± 20.0 % (75 % interval; median of 3 runs; last run 250)",
      "Hard Disk  Speed: 120 ± 16.7 % (75 % interval; median of 3 runs; last run 120)",
      "Overall Speed: 700 ± 14.3 % (75 % interval; median of 3 runs; last run 600)",
      "Advice: The Video Card must be changed!"};
  // Only the tail of the summary is compared, so the lines before these may change without failing
  // the test.
  ASSERT_GE(printed.size(), expected.size());
  EXPECT_EQ(
      std::vector<std::string>(printed.end() - static_cast<long>(expected.size()), printed.end()),
      expected);

  // The same figures field by field, in the file and the history row alike.
  for (const Report* kept : {&std::get<Report>(file), &stored}) {
    // finished.report is the report finishRun built. Both stored copies must match it field by
    // field, not just render the same text.
    EXPECT_EQ(kept->advice, finished.report->advice);
    EXPECT_EQ(kept->overallInterval, finished.report->overallInterval);
    EXPECT_EQ(kept->overallWarnings, finished.report->overallWarnings);
    EXPECT_EQ(kept->warnings, finished.report->warnings);
    for (const Workload workload : kWorkloads) {
      ASSERT_TRUE(kept->test(workload));
      EXPECT_EQ(kept->test(workload)->score, finished.report->test(workload)->score);
      EXPECT_EQ(kept->test(workload)->interval, finished.report->test(workload)->interval);
      EXPECT_EQ(kept->test(workload)->warnings, finished.report->test(workload)->warnings);
    }
  }
}

}  // namespace
}  // namespace keldoran
