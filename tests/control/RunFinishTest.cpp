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

namespace keldoran {
namespace {

ProgramRecord completedCpuRun() {
  ProgramRecord record;
  record.runMode = RunMode::CpuOnly;
  record.runs.emplace_back().test(Workload::Processor) =
      TestResult{TestOutcome::Completed, 812, {}};
  record.benchmarkCompleted = true;
  return record;
}

ProgramRecord abortedCpuRun() {
  ProgramRecord record;
  record.runMode = RunMode::CpuOnly;
  record.runs.emplace_back().test(Workload::Processor) = TestResult{TestOutcome::Aborted, 0, {}};
  return record;
}

enum class ReportPath { None, Writable, InAMissingFolder };

struct FinishCase {
  std::string name;
  ProgramRecord record;
  ExitStatus ended;
  std::string screenshotError;
  ReportPath report;
  ExitStatus expectedStatus;
  std::vector<std::string> expectedComplaints;  // "REPORT" stands for the report's complaint
  bool reportWritten;
};

class RunFinishCases : public ::testing::TestWithParam<FinishCase> {
 protected:
  test::ScratchDirectory scratch_;

  std::filesystem::path reportPath() const {
    switch (GetParam().report) {
      case ReportPath::None:
        return {};
      case ReportPath::Writable:
        return scratch_.path() / "report.json";
      case ReportPath::InAMissingFolder:
        return scratch_.path() / "missing" / "report.json";
    }
    return {};
  }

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
  const int summaryDescriptor = ::open(summaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(summaryDescriptor, 0);
  ReportContext context;
  context.programVersion = "4.00";
  context.measurement.clock = ClockKind::Precise;

  const FinishedRun finished = finishRun(c.record, {c.ended, c.screenshotError, reportPath()},
                                         context, SummaryOutput{summaryDescriptor});
  ::close(summaryDescriptor);

  EXPECT_EQ(finished.status, c.expectedStatus);
  std::vector<std::string> expected = c.expectedComplaints;
  for (std::string& line : expected)
    if (line == "REPORT") line = "cannot write the report to " + reportPath().string() + ": ";
  ASSERT_EQ(finished.complaints.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index)
    EXPECT_EQ(finished.complaints[index].rfind(expected[index], 0), 0u)
        << finished.complaints[index];
  EXPECT_EQ(!reportPath().empty() && std::filesystem::exists(reportPath()), c.reportWritten);

  // The summary is written whatever else fails, naming the clock the tests were timed on.
  const std::string summary = fileText(summaryPath);
  if (c.record.benchmarkCompleted)
    EXPECT_EQ(summary.rfind("KELDORAN 4.00 Results (clock: precise)\n", 0), 0u) << summary;
  else
    EXPECT_EQ(summary, "KELDORAN 4.00: *** Testing Aborted By User ***\n");
}

constexpr auto kCompleted = ExitStatus::Completed;
constexpr auto kNotWritten = ExitStatus::OutputNotWritten;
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
  const std::string left = "could not remove /d/KELDORAN.TAG (Input/output error); the next run";
  const struct {
    ExitStatus ended;
    ExitStatus expected;
  } cases[] = {
      {kCompleted, kNotWritten},
      {ExitStatus::Failed, ExitStatus::Failed},
      {ExitStatus::WindowLost, ExitStatus::WindowLost},
  };
  const int summary = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(summary, 0);
  for (const auto& c : cases) {
    ProgramEnding ending;
    ending.status = c.ended;
    ending.scratchLeft = left;
    const FinishedRun finished =
        finishRun(abortedCpuRun(), ending, ReportContext{}, SummaryOutput{summary});
    EXPECT_EQ(finished.status, c.expected) << exitCodeOf(c.ended);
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
  std::ofstream(scratch.path() / "a-file") << "not a folder";
  const int summary = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(summary, 0);
  ReportContext context;
  context.programVersion = "4.00";

  const FinishedRun recorded = finishRun(completedCpuRun(), {kCompleted, "", {}, history.string()},
                                         context, SummaryOutput{summary});
  const FinishedRun lost = finishRun(completedCpuRun(), {kCompleted, "", {}, blocked.string()},
                                     context, SummaryOutput{summary});
  ::close(summary);

  EXPECT_EQ(recorded.status, kCompleted);
  EXPECT_TRUE(recorded.complaints.empty());
  auto opened = RunHistory::open(history);
  ASSERT_TRUE(std::holds_alternative<RunHistory>(opened)) << std::get<std::string>(opened);
  EXPECT_EQ(std::get<RunHistory>(opened).runCount(), 1u);
  EXPECT_EQ(lost.status, kNotWritten);
  ASSERT_EQ(lost.complaints.size(), 1u);
  EXPECT_NE(lost.complaints[0].find(blocked.string()), std::string::npos) << lost.complaints[0];
}

}  // namespace
}  // namespace keldoran
