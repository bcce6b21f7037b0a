#include "control/Program.h"

#include <cmath>
#include <functional>
#include <string>

#include "base/LineNumber.h"
#include "bench/AbortScreen.h"
#include "bench/DiskTest.h"
#include "bench/ProcessorTest.h"
#include "bench/VideoTest.h"
#include "control/FatalErrorScreen.h"
#include "control/HelpScreen.h"
#include "control/OptionWord.h"
#include "docview/ReadmeViewer.h"
#include "results/OverallScore.h"
#include "results/ScoreScreens.h"

namespace keldoran {
namespace {

// The notice and the one-second wait before a full run.
void startUpPause(Console& console) {
  console.setColors(Colour::BrightWhite);
  console.printText("No command-line option, loading full test...", LineEnd::End);
  float startUpTicks = 0;
  console.startTick(1, [&startUpTicks] { startUpTicks += 1; });
  while (!(startUpTicks > 0)) console.pollEvents();
  console.tickOff();
}

// Runs one test into its slot; an end of the program inside it marks it failed when the trap
// recorded a failure, else aborted.
void runTest(std::optional<TestResult>& slot, const ProgramRecord& record,
             const std::function<TestResult()>& test) {
  slot.emplace().outcome = TestOutcome::Aborted;
  try {
    slot = test();
  } catch (const ProgramEnd&) {
    if (record.failure) slot->outcome = TestOutcome::Failed;
    throw;
  }
}

void runTests(Console& console, RunMode mode, RunRecord& run, const ProgramRecord& record) {
  if (mode == RunMode::Full || mode == RunMode::CpuOnly)
    runTest(run.cpu, record, [&] { return runProcessorTest(console); });
  if (mode == RunMode::Full || mode == RunMode::VideoOnly)
    runTest(run.video, record, [&] { return runVideoTest(console, mode); });
  if (mode == RunMode::Full || mode == RunMode::DiskOnly)
    runTest(run.disk, record, [&] { return runDiskTest(console); });
  if (mode == RunMode::Full) run.overall = overallScore(run.scores());
}

void showProgress(Console& console, const std::string& text) {
  const int lastRow = console.screen().mode() == DisplayMode::GraphicsMode ? 30 : 25;
  console.setTextWindow(1, lastRow);
  console.moveCursor(lastRow, 1);
  console.setColors(Colour::BrightWhite, Colour::Black);
  console.printText(text.substr(0, 79));
  // Long enough to read; a key ends it early and stays for the next run's Escape poll.
  console.pauseSeconds(1);
}

[[noreturn]] void runBenchmark(Console& console, ProgramRecord& record, RunMode mode,
                               const ProgramOptions& options) {
  record.runMode = mode;
  if (mode == RunMode::Full) startUpPause(console);
  console.armAbort([&console] { showAbortScreen(console); });
  const int runCount = options.runs < 1 ? 1 : options.runs;
  for (int run = 1; run <= runCount; ++run) {
    RunRecord& current = record.runs.emplace_back();
    runTests(console, mode, current, record);
    if (run < runCount && options.progress == ProgressLine::Shown)
      showProgress(console, progressText(run, runCount, current));
  }
  record.benchmarkCompleted = true;
  console.armAbort({});
  Scores scores = record.lastScores();
  if (mode == RunMode::Full) finishFullRun(console, scores);
  showSingleScore(console, mode, scores);
}

}  // namespace

Scores RunRecord::scores() const {
  Scores scores;
  if (cpu) scores.cpu = cpu->score;
  if (video) scores.video = video->score;
  if (disk) scores.disk = disk->score;
  if (overall) scores.overall = *overall;
  return scores;
}

std::string progressText(int run, int runCount, const RunRecord& record) {
  std::string text = "Run " + std::to_string(run) + " of " + std::to_string(runCount) + ":";
  const auto add = [&](const char* name, const std::optional<TestResult>& result) {
    if (result) text += std::string(" ") + name + " " + std::to_string(std::lround(result->score));
  };
  add("CPU", record.cpu);
  add("Video", record.video);
  add("Disk", record.disk);
  if (record.overall) text += " Overall " + std::to_string(std::lround(*record.overall));
  return text;
}

void runKeldoran(Console& console, ProgramRecord& record, const ProgramOptions& options) {
  setLineNumber(0);
  console.armTrap([&console, &record](ErrorCode code) {
    record.failure = ProgramFailure{code, lineNumber()};
    showFatalErrorScreen(console, code);
  });
  switch (actionFor(optionWordOf(console.commandTail()))) {
    case ProgramAction::CpuOnly:
      runBenchmark(console, record, RunMode::CpuOnly, options);
    case ProgramAction::VideoOnly:
      runBenchmark(console, record, RunMode::VideoOnly, options);
    case ProgramAction::DiskOnly:
      runBenchmark(console, record, RunMode::DiskOnly, options);
    case ProgramAction::Doc:
      runReadmeViewer(console);
    case ProgramAction::Full:
      runBenchmark(console, record, RunMode::Full, options);
    case ProgramAction::Unknown:
      showHelpScreen(console, ExitStatus::UnknownOption);
    case ProgramAction::Help:
      break;
  }
  showHelpScreen(console);
}

}  // namespace keldoran
