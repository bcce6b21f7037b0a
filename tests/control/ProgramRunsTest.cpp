#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MemoryHost.h"
#include "ScratchDirectory.h"
#include "control/Program.h"
#include "control/RunPlan.h"

namespace keldoran {
namespace {

using test::MemoryHost;
using test::ScratchDirectory;

RunConfiguration runsOf(int runs, std::optional<AutomaticRuns> automatic = std::nullopt) {
  RunConfiguration configuration;
  configuration.runs = runs;
  configuration.automaticRuns = automatic;
  return configuration;
}

// A program run on the in-memory host with the given command line; the progress lines it showed.
class ProgramRuns : public ::testing::Test {
 protected:
  void start(const std::string& commandLine, const RunConfiguration& configuration = {},
             ProgressLine progress = ProgressLine::Hidden) {
    ConsoleSettings settings;
    settings.commandLine = commandLine;
    settings.driveRoot = drive_.path();
    settings.startDirectory = drive_.path();
    host_ = std::make_unique<MemoryHost>(settings);
    host_->clock.stepPerReading = 0.0001;
    host_->keys.closedWhenEmpty = false;
    host_->display.onPresent = [this](const Screen& screen, const ScreenDamage&) {
      // The last row a terminal of 24 rows shows: the text screen's 24th.
      const std::string last = screen.rowText(24);
      if (last.rfind("Run ", 0) == 0 && (progress_.empty() || progress_.back() != last)) {
        progress_.push_back(last);
        if (onProgress) onProgress();
      }
    };
    EXPECT_TRUE(host_->runProgram(
        [&] { runKeldoran(host_->console(), record_, configuration, progress); }));
  }

  static std::string trimmed(std::string text) {
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  ScratchDirectory drive_;
  std::unique_ptr<MemoryHost> host_;
  ProgramRecord record_;
  std::vector<std::string> progress_;
  std::function<void()> onProgress;
};

// A mistyped word shows the same help as -help (its caller names the word), but a script sees that
// it ran nothing.
TEST_F(ProgramRuns, AnUnknownWordShowsTheHelpAndEndsWithItsOwnStatus) {
  const std::pair<std::string, ExitStatus> cases[] = {
      {"-help", ExitStatus::Completed},     {"-?", ExitStatus::Completed},
      {"--help", ExitStatus::Completed},    {"-h", ExitStatus::Completed},
      {"--cpu", ExitStatus::UnknownOption}, {"cpu", ExitStatus::UnknownOption},
      {"-cpuu", ExitStatus::UnknownOption}, {"-cpu extra", ExitStatus::UnknownOption},
  };
  for (const auto& [commandLine, status] : cases) {
    record_ = {};
    start(commandLine);
    EXPECT_EQ(host_->lastEnd.status, status) << commandLine;
    EXPECT_EQ(exitCodeOf(host_->lastEnd.status), status == ExitStatus::Completed ? 0 : 2);
    EXPECT_NE(host_->row(2).find("Command Line Help"), std::string::npos) << commandLine;
    EXPECT_FALSE(record_.runMode) << commandLine;
    EXPECT_TRUE(record_.runs.empty()) << commandLine;
  }
}

TEST_F(ProgramRuns, ThreeRunsKeepEveryResultShowProgressBetweenThemAndEndOnTheLastScore) {
  start("-cpu", runsOf(3), ProgressLine::Shown);
  ASSERT_EQ(record_.runs.size(), 3u);
  EXPECT_TRUE(record_.benchmarkCompleted);
  for (const RunRecord& run : record_.runs) {
    ASSERT_TRUE(run.test(Workload::Processor));
    EXPECT_EQ(run.test(Workload::Processor)->outcome, TestOutcome::Completed);
    EXPECT_FALSE(run.test(Workload::Video));
    EXPECT_FALSE(run.overall);
  }
  const auto scoreOf = [&](int run) {
    return std::to_string(static_cast<long>(record_.runs[run].test(Workload::Processor)->score));
  };
  ASSERT_EQ(progress_.size(), 2u);
  EXPECT_EQ(trimmed(progress_[0]), "Run 1 of 3: CPU " + scoreOf(0));
  EXPECT_EQ(trimmed(progress_[1]), "Run 2 of 3: CPU " + scoreOf(1));
  EXPECT_EQ(host_->row(1).substr(0, 16 + scoreOf(2).size()), "*** CPU Score: " + scoreOf(2) + " ");
}

// Nothing shows the runs live: each says in a line beside the screens (standard error) that it
// ended, and with what.
TEST_F(ProgramRuns, WithoutATerminalTheRunsFollowEachOtherSayingEachRunBesideTheScreens) {
  start("-cpu", runsOf(2));
  ASSERT_EQ(record_.runs.size(), 2u);
  EXPECT_TRUE(progress_.empty());
  EXPECT_FALSE(record_.targetMet);  // a fixed count has no target
  std::vector<std::string> expected;
  for (int run = 0; run < 2; ++run) {
    expected.push_back(
        "Run " + std::to_string(run + 1) + " of 2: CPU " +
        std::to_string(static_cast<long>(record_.runs[run].test(Workload::Processor)->score)));
  }
  EXPECT_EQ(host_->display.notices, expected);
  // A single run is short work: it says nothing.
  record_ = {};
  start("-cpu", runsOf(1));
  EXPECT_TRUE(host_->display.notices.empty());
}

// Automatic runs judged on given scores and times: at least five, then until every interval is
// within 1 % of its median, and no run started that the average run would carry past the cap.
constexpr MeasurementRule kPrecise{ClockKind::Precise, 1.0};

ProgramRecord cpuRuns(std::vector<float> scores) {
  ProgramRecord record;
  record.runMode = RunMode::CpuOnly;
  for (const float score : scores) {
    RunRecord& run = record.runs.emplace_back();
    run.test(Workload::Processor) = TestResult{TestOutcome::Completed, score, {0.01f, 0.01, 1}, {}};
  }
  return record;
}

TEST(RunPlanTest, AutomaticRunsStopOnceSureOrOutOfTime) {
  RunConfiguration automatic = runsOf(1, AutomaticRuns{0.01, 5, 300.0});
  automatic.measurement = kPrecise;
  const RunPlan plan(automatic, 1000.0);
  const std::vector<float> agreeing{1000, 1002, 999, 1001, 1000};
  const std::vector<float> spread{1000, 1100, 900, 1050, 950};

  EXPECT_TRUE(plan.wantsAnother(cpuRuns({}), 1000.0));
  EXPECT_TRUE(plan.wantsAnother(cpuRuns({1000, 1000, 1000, 1000}), 1010.0));  // fewer than five
  EXPECT_FALSE(plan.wantsAnother(cpuRuns(agreeing), 1010.0));
  EXPECT_EQ(plan.targetMet(cpuRuns(agreeing)), true);
  EXPECT_TRUE(plan.wantsAnother(cpuRuns(spread), 1010.0));
  EXPECT_EQ(plan.targetMet(cpuRuns(spread)), false);
  // Five runs in 250 s: a sixth would end near 300 s, still allowed; in 251 s it would not be.
  EXPECT_TRUE(plan.wantsAnother(cpuRuns(spread), 1250.0));
  EXPECT_FALSE(plan.wantsAnother(cpuRuns(spread), 1251.0));
  EXPECT_EQ(plan.progressText(cpuRuns(spread)), "Run 5: CPU \xF1 10.0 %");
  EXPECT_EQ(plan.progressText(cpuRuns(spread), RunPlan::TextFor::Stream),
            "Run 5: CPU \u00b1 10.0 %");

  const RunPlan fixed(runsOf(3), 0);
  EXPECT_TRUE(fixed.wantsAnother(cpuRuns({1000, 1000}), 1e6));
  EXPECT_FALSE(fixed.wantsAnother(cpuRuns({1000, 1000, 1000}), 0.0));
  EXPECT_FALSE(fixed.targetMet(cpuRuns({1000, 1000, 1000})));
}

// The summary's runs line says whether the target was met, and stays within 80 columns.
TEST(RunPlanTest, RunsLineSaysWhetherTheTargetWasMetWithinEightyColumns) {
  const RunConfiguration automatic = runsOf(1, AutomaticRuns{0.01, 5, 300.0});
  ProgramRecord met = cpuRuns({1000, 1002, 999, 1001, 1000});
  met.targetMet = true;
  EXPECT_EQ(automaticRunsText(met, automatic.automaticRuns),
            "Runs: 5 until every interval was within \u00b11% (target met)");
  ProgramRecord short_ = cpuRuns({1000, 1100, 900, 1050, 950, 1000, 1020, 980, 1010});
  short_.targetMet = false;
  short_.runsSeconds = 297.4;
  const std::string notMet = automaticRunsText(short_, automatic.automaticRuns);
  EXPECT_EQ(notMet,
            "Runs: 9 in 297 s of 300 s; not every interval within \u00b11% (target not met)");
  EXPECT_LE(notMet.size() - 1, 80u);  // the plus-minus sign is two bytes
  EXPECT_EQ(automaticRunsText(met, std::nullopt), "");
}

TEST_F(ProgramRuns, EscapeInALaterRunMarksThatRunAbortedAndTheBenchmarkIncomplete) {
  onProgress = [this] { host_->keys.typeAhead("\x1b"); };
  start("-cpu", runsOf(3), ProgressLine::Shown);
  ASSERT_EQ(record_.runs.size(), 2u);
  EXPECT_EQ(record_.runs[0].test(Workload::Processor)->outcome, TestOutcome::Completed);
  EXPECT_EQ(record_.runs[1].test(Workload::Processor)->outcome, TestOutcome::Aborted);
  EXPECT_FALSE(record_.benchmarkCompleted);
  EXPECT_EQ(host_->row(1).substr(0, 31), "*** Testing Aborted By User ***");
}

TEST_F(ProgramRuns, AFailureMarksTheTestFailed) {
  std::filesystem::create_directory(drive_.path() / "~KLDTMP~");
  start("-hdisk", runsOf(2));
  ASSERT_EQ(record_.runs.size(), 1u);
  ASSERT_TRUE(record_.runs[0].test(Workload::Disk));
  EXPECT_EQ(record_.runs[0].test(Workload::Disk)->outcome, TestOutcome::Failed);
  EXPECT_FALSE(record_.benchmarkCompleted);
}

}  // namespace
}  // namespace keldoran
