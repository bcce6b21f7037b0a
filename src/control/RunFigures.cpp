#include "control/RunFigures.h"

namespace keldoran {

TestFigures testFiguresOf(const ProgramRecord& record, std::optional<Workload> workload,
                          ClockKind clock) {
  TestFigures figures;
  figures.name = std::string(scoreNameOf(workload));
  // The overall score is a sum of the tests': they carry the tick warning, it does not repeat it.
  figures.onTickClock = workload && clock == ClockKind::Ticks;
  figures.ownWorkAlone = workload == Workload::Processor && repeatsWork(clock);
  double wallSeconds = 0.0;
  double processorSeconds = 0.0;
  for (const RunRecord& run : record.runs) {
    if (!workload) {
      if (run.overall) figures.scores.push_back(*run.overall);
      continue;
    }
    const std::optional<TestResult>& result = run.test(*workload);
    if (!result || result->outcome != TestOutcome::Completed) continue;
    figures.scores.push_back(result->score);
    figures.elapsedSeconds.push_back(result->timing.secondsOn(clock));
    wallSeconds += result->samples.wallSeconds;
    processorSeconds += result->samples.processorSeconds;
    figures.otherProcessorShares.push_back(result->samples.otherProcessorShare);
    figures.stealShares.push_back(result->samples.stealShare);
    if (result->samples.coreCount != 0) figures.coreCount = result->samples.coreCount;
  }
  // Only the processor test is the program's own work alone: the others wait on the display, the
  // disk and the command interpreter's processes by design.
  if (workload == Workload::Processor && wallSeconds > 0.0) {
    figures.wallSeconds = wallSeconds;
    figures.processorSeconds = processorSeconds;
  }
  return figures;
}

std::vector<ScoreFigure> scoreFiguresOf(const ProgramRecord& record, ClockKind clock) {
  std::vector<ScoreFigure> figures;
  if (!record.runMode || record.runs.empty()) return figures;
  std::vector<std::optional<Workload>> held;
  for (const Workload workload : kWorkloads)
    if (record.runs.back().test(workload)) held.emplace_back(workload);
  if (*record.runMode == RunMode::Full) held.emplace_back(std::nullopt);
  for (const std::optional<Workload>& workload : held) {
    const TestFigures test = testFiguresOf(record, workload, clock);
    if (test.scores.empty()) continue;
    ScoreFigure figure;
    figure.workload = workload;
    figure.scores = test.scores;
    if (test.scores.size() >= 2) figure.interval = medianIntervalOf(test.scores);
    figure.warnings = testWarnings(test);
    figures.push_back(std::move(figure));
  }
  return figures;
}

}  // namespace keldoran
