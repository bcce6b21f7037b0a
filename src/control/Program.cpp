#include "control/Program.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <variant>

#include "base/LineNumber.h"
#include "base/StopSignal.h"
#include "bench/AbortScreen.h"
#include "bench/DiskTest.h"
#include "bench/ProcessorTest.h"
#include "bench/ScoreFormulas.h"
#include "bench/VideoTest.h"
#include "control/FatalErrorScreen.h"
#include "control/HelpScreen.h"
#include "control/OptionWord.h"
#include "control/RunPlan.h"
#include "docview/ReadmeViewer.h"
#include "figures/RunLimits.h"
#include "results/AdviceSelector.h"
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

// Each workload's test, in the order of a full run.
using WorkloadTest = TestResult (*)(Console&, RunMode, const MeasurementRule&);
constexpr std::array<std::pair<Workload, WorkloadTest>, kWorkloadCount> kWorkloadTests{{
    {Workload::Processor,
     [](Console& console, RunMode, const MeasurementRule& rule) {
       return runProcessorTest(console, rule);
     }},
    {Workload::Video,
     [](Console& console, RunMode mode, const MeasurementRule& rule) {
       return runVideoTest(console, mode, rule);
     }},
    {Workload::Disk, [](Console& console, RunMode,
                        const MeasurementRule& rule) { return runDiskTest(console, rule); }},
}};
static_assert([] {
  for (std::size_t i = 0; i < kWorkloadCount; ++i)
    if (kWorkloadTests[i].first != kWorkloads[i]) return false;
  return true;
}());

void runTests(Console& console, RunMode mode, const MeasurementRule& rule, RunRecord& run,
              const ProgramRecord& record) {
  for (const auto& [workload, test] : kWorkloadTests) {
    if (runsWorkload(mode, workload))
      runTest(run.test(workload), record, [&] { return test(console, mode, rule); });
  }
  if (mode == RunMode::Full) {
    const Scores scores = run.scores();
    run.overall = overallScore(scores.cpu, scores.video, scores.disk);
  }
}

// The row of the progress line: on a text screen the last one a terminal of the usual 24 rows
// shows; the graphics screen's text rows stay whole in one (they are folded together with the
// drawing), so its last row serves.
constexpr int kProgressTextRow = 24;

void showProgress(Console& console, const std::string& text) {
  const bool graphics = console.screen().mode() == DisplayMode::GraphicsMode;
  const int lastRow = graphics ? kGraphicsModeRows : kTextModeRows;
  console.setTextWindow(1, lastRow);
  console.moveCursor(graphics ? lastRow : kProgressTextRow, 1);
  console.setColors(Colour::BrightWhite, Colour::Black);
  console.printText(text.substr(0, 79));
  // Long enough to read; a key ends it early and stays for the next run's Escape poll.
  console.pauseSeconds(1);
}

[[noreturn]] void runBenchmark(Console& console, ProgramRecord& record, RunMode mode,
                               const RunConfiguration& configuration, ProgressLine progress) {
  record.runMode = mode;
  record.measurement = configuration.measurement;
  if (mode == RunMode::Full) startUpPause(console);
  console.armAbort([&console] { showAbortScreen(console); });
  const double startSeconds = console.preciseSeconds();
  const RunPlan plan(configuration, startSeconds);
  // Runs stay where they are: the test under way is pointed at while the record grows.
  record.runs.reserve(static_cast<std::size_t>(
      configuration.automaticRuns ? kMostRuns : std::max(1, configuration.runs)));
  const bool repeats = configuration.automaticRuns || configuration.runs > 1;
  while (plan.wantsAnother(record, console.preciseSeconds())) {
    runTests(console, mode, configuration.measurement, record.runs.emplace_back(), record);
    record.runsSeconds = console.preciseSeconds() - startSeconds;
    if (progress == ProgressLine::Shown && plan.wantsAnother(record, console.preciseSeconds()))
      showProgress(console, plan.progressText(record));
    // Repeated runs with no screen to watch say how far they are, one line each.
    if (progress == ProgressLine::Hidden && repeats)
      console.notice(plan.progressText(record, RunPlan::TextFor::Stream));
  }
  record.targetMet = plan.targetMet(record);
  record.benchmarkCompleted = true;
  // From here a stop keeps the run: the program ends itself after its summary and report.
  holdStopSignalsForResults(true);
  console.armAbort({});
  const Scores scores = record.lastScores();
  if (mode == RunMode::Full) {
    // Advised once: the chart shows it, the summary and the report say it again.
    record.advice = std::string(adviceFor(scores.cpu, scores.video, scores.disk));
    finishFullRun(console, scores, *record.advice);
  }
  showSingleScore(console, mode, scores);
}

}  // namespace

ConsoleSettings consoleSettingsOf(const RunConfiguration& configuration, std::string commandLine,
                                  TextPosition startCursor,
                                  std::filesystem::path documentDirectory) {
  ConsoleSettings settings;
  settings.commandLine = std::move(commandLine);
  settings.driveRoot = configuration.drive;
  settings.startDirectory = configuration.startDirectory;
  settings.startCursor = startCursor;
  settings.screenshotPath = configuration.screenshotPath;
  settings.documentDirectory = std::move(documentDirectory);
  return settings;
}

void runKeldoran(Console& console, ProgramRecord& record, const RunConfiguration& configuration,
                 ProgressLine progress) {
  setLineNumber(0);
  console.armTrap([&console, &record](ErrorCode code) {
    record.failure = ProgramFailure{code, lineNumber()};
    showFatalErrorScreen(console, code);
  });
  const ProgramAction action = actionFor(optionWordOf(console.commandTail()));
  if (const RunMode* mode = std::get_if<RunMode>(&action))
    runBenchmark(console, record, *mode, configuration, progress);
  switch (std::get<SideCommand>(action)) {
    case SideCommand::Doc:
      runReadmeViewer(console);
    case SideCommand::Unknown:
      showHelpScreen(console, ExitStatus::UnknownOption);
    case SideCommand::Help:
      break;
  }
  showHelpScreen(console);
}

}  // namespace keldoran
