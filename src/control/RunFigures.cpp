#include "control/RunFigures.h"

namespace keldoran {
namespace {

using TestSlot = std::optional<TestResult> RunRecord::*;

TestSlot slotOf(FigureKind kind) {
  switch (kind) {
    case FigureKind::Cpu:
      return &RunRecord::cpu;
    case FigureKind::Video:
      return &RunRecord::video;
    case FigureKind::Disk:
      return &RunRecord::disk;
    case FigureKind::Overall:
      break;
  }
  return nullptr;
}

}  // namespace

const char* figureNameOf(FigureKind kind) {
  switch (kind) {
    case FigureKind::Cpu:
      return "Processor";
    case FigureKind::Video:
      return "Video Card";
    case FigureKind::Disk:
      return "Hard Disk";
    case FigureKind::Overall:
      return "Overall";
  }
  return "";
}

TestFigures testFiguresOf(const ProgramRecord& record, FigureKind kind, ClockKind clock) {
  TestFigures figures;
  figures.name = figureNameOf(kind);
  figures.onTickClock = clock == ClockKind::Ticks;
  const TestSlot slot = slotOf(kind);
  double wallSeconds = 0.0;
  double processorSeconds = 0.0;
  for (const RunRecord& run : record.runs) {
    if (slot == nullptr) {
      if (run.overall) figures.scores.push_back(*run.overall);
      continue;
    }
    const std::optional<TestResult>& result = run.*slot;
    if (!result || result->outcome != TestOutcome::Completed) continue;
    figures.scores.push_back(result->score);
    figures.elapsedSeconds.push_back(clock == ClockKind::Precise
                                         ? result->timing.preciseSeconds
                                         : static_cast<double>(result->timing.tickSeconds));
    wallSeconds += result->samples.wallSeconds;
    processorSeconds += result->samples.processorSeconds;
  }
  // Only the processor test is the program's own work alone: the others wait on the display, the
  // disk and the command interpreter's processes by design.
  if (kind == FigureKind::Cpu && wallSeconds > 0.0) {
    figures.wallSeconds = wallSeconds;
    figures.processorSeconds = processorSeconds;
  }
  if (kind == FigureKind::Overall) figures.onTickClock = false;
  return figures;
}

std::vector<ScoreFigure> scoreFiguresOf(const ProgramRecord& record, ClockKind clock) {
  std::vector<ScoreFigure> figures;
  if (!record.runMode || record.runs.empty()) return figures;
  for (const FigureKind kind :
       {FigureKind::Cpu, FigureKind::Video, FigureKind::Disk, FigureKind::Overall}) {
    if (kind == FigureKind::Overall && *record.runMode != RunMode::Full) continue;
    if (kind != FigureKind::Overall && !(record.runs.back().*slotOf(kind))) continue;
    const TestFigures test = testFiguresOf(record, kind, clock);
    if (test.scores.empty()) continue;
    ScoreFigure figure;
    figure.kind = kind;
    figure.scores = test.scores;
    if (test.scores.size() >= 2) figure.interval = medianIntervalOf(test.scores);
    figure.warnings = testWarnings(test);
    figures.push_back(std::move(figure));
  }
  return figures;
}

}  // namespace keldoran
