#include "control/Program.h"

#include "base/LineNumber.h"
#include "bench/DiskTest.h"
#include "bench/ProcessorTest.h"
#include "bench/VideoTest.h"
#include "control/FatalErrorScreen.h"
#include "control/HelpScreen.h"
#include "control/OptionWord.h"
#include "docview/ReadmeViewer.h"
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

[[noreturn]] void runSingleTest(Console& console, ProgramRecord& record, RunMode mode) {
  record.runMode = mode;
  console.armAbort([&console] { showAbortScreen(console); });
  switch (mode) {
    case RunMode::CpuOnly:
      ProcessorTest(console, mode, record.scores, record.timings);
      break;
    case RunMode::VideoOnly:
      VideoTest(console, mode, record.scores, record.timings);
      break;
    case RunMode::DiskOnly:
      DiskTest(console, mode, record.scores, record.timings);
      break;
    case RunMode::Full:
      break;
  }
  record.benchmarkCompleted = true;
  console.armAbort({});
  showSingleScore(console, mode, record.scores);
}

[[noreturn]] void runFull(Console& console, ProgramRecord& record) {
  startUpPause(console);
  record.runMode = RunMode::Full;
  console.armAbort([&console] { showAbortScreen(console); });
  ProcessorTest(console, RunMode::Full, record.scores, record.timings);
  VideoTest(console, RunMode::Full, record.scores, record.timings);
  DiskTest(console, RunMode::Full, record.scores, record.timings);
  record.benchmarkCompleted = true;
  console.armAbort({});
  finishFullRun(console, record.scores);
}

}  // namespace

void runKeldoran(Console& console, ProgramRecord& record) {
  setLineNumber(0);
  console.armTrap([&console, &record](ErrorCode code) {
    record.failure = ProgramFailure{code, lineNumber()};
    FatalErrorScreen(console, code);
  });
  switch (actionFor(optionWordOf(console.commandTail()))) {
    case ProgramAction::CpuOnly:
      runSingleTest(console, record, RunMode::CpuOnly);
    case ProgramAction::VideoOnly:
      runSingleTest(console, record, RunMode::VideoOnly);
    case ProgramAction::DiskOnly:
      runSingleTest(console, record, RunMode::DiskOnly);
    case ProgramAction::Doc:
      ReadmeViewer(console);
    case ProgramAction::Full:
      runFull(console, record);
    case ProgramAction::Help:
      break;
  }
  HelpScreen(console);
}

}  // namespace keldoran
