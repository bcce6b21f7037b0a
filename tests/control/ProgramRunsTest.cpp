#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MemoryHost.h"
#include "ScratchDirectory.h"
#include "control/Program.h"

namespace keldoran {
namespace {

using test::MemoryHost;
using test::ScratchDirectory;

// A program run on the in-memory host with the given command line; the progress lines it showed.
class ProgramRuns : public ::testing::Test {
 protected:
  void start(const std::string& commandLine, const ProgramOptions& options) {
    ConsoleSettings settings;
    settings.commandLine = commandLine;
    settings.driveRoot = drive_.path();
    settings.startDirectory = drive_.path();
    host_ = std::make_unique<MemoryHost>(settings);
    host_->clock.stepPerReading = 0.0001;
    host_->keys.closedWhenEmpty = false;
    host_->display.onPresent = [this](const Screen& screen, const ScreenDamage&) {
      const std::string last = screen.rowText(25);
      if (last.rfind("Run ", 0) == 0 && (progress_.empty() || progress_.back() != last)) {
        progress_.push_back(last);
        if (onProgress) onProgress();
      }
    };
    EXPECT_TRUE(host_->runProgram([&] { runKeldoran(host_->console(), record_, options); }));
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

// A mistyped word shows the same help as -help, but a script sees that it ran nothing.
TEST_F(ProgramRuns, AnUnknownWordShowsTheHelpAndEndsWithItsOwnStatus) {
  const std::pair<std::string, ExitStatus> cases[] = {
      {"-help", ExitStatus::Completed},    {"-?", ExitStatus::Completed},
      {"--cpu", ExitStatus::UnknownOption}, {"cpu", ExitStatus::UnknownOption},
      {"-cpuu", ExitStatus::UnknownOption}, {"-cpu extra", ExitStatus::UnknownOption},
  };
  for (const auto& [commandLine, status] : cases) {
    record_ = {};
    start(commandLine, {});
    EXPECT_EQ(host_->lastEnd.status, status) << commandLine;
    EXPECT_EQ(exitCodeOf(host_->lastEnd.status), status == ExitStatus::Completed ? 0 : 2);
    EXPECT_NE(host_->row(2).find("Command Line Help"), std::string::npos) << commandLine;
    EXPECT_FALSE(record_.runMode) << commandLine;
    EXPECT_TRUE(record_.runs.empty()) << commandLine;
  }
}

TEST_F(ProgramRuns, ThreeRunsKeepEveryResultShowProgressBetweenThemAndEndOnTheLastScore) {
  start("-cpu", {3, ProgressLine::Shown, {}});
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

TEST_F(ProgramRuns, WithoutATerminalTheRunsFollowEachOtherWithoutAProgressLine) {
  start("-cpu", {2, ProgressLine::Hidden, {}});
  EXPECT_EQ(record_.runs.size(), 2u);
  EXPECT_TRUE(progress_.empty());
}

TEST_F(ProgramRuns, EscapeInALaterRunMarksThatRunAbortedAndTheBenchmarkIncomplete) {
  onProgress = [this] { host_->keys.typeAhead("\x1b"); };
  start("-cpu", {3, ProgressLine::Shown, {}});
  ASSERT_EQ(record_.runs.size(), 2u);
  EXPECT_EQ(record_.runs[0].test(Workload::Processor)->outcome, TestOutcome::Completed);
  EXPECT_EQ(record_.runs[1].test(Workload::Processor)->outcome, TestOutcome::Aborted);
  EXPECT_FALSE(record_.benchmarkCompleted);
  EXPECT_EQ(host_->row(1).substr(0, 31), "*** Testing Aborted By User ***");
}

TEST_F(ProgramRuns, AFailureMarksTheTestFailed) {
  std::filesystem::create_directory(drive_.path() / "~KLDTMP~");
  start("-hdisk", {2, ProgressLine::Hidden, {}});
  ASSERT_EQ(record_.runs.size(), 1u);
  ASSERT_TRUE(record_.runs[0].test(Workload::Disk));
  EXPECT_EQ(record_.runs[0].test(Workload::Disk)->outcome, TestOutcome::Failed);
  EXPECT_FALSE(record_.benchmarkCompleted);
}

}  // namespace
}  // namespace keldoran
