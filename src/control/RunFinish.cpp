#include "control/RunFinish.h"

#include <cstdlib>

#include "base/WriteAll.h"
#include "control/RunFigures.h"
#include "control/RunPlan.h"
#include "history/RunHistory.h"

namespace keldoran {
namespace {

// A failure to keep an output counts only where nothing worse already ended the run.
void outputNotWritten(FinishedRun& finished, std::string complaint) {
  finished.complaints.push_back(std::move(complaint));
  if (finished.status == ExitStatus::Completed) finished.status = ExitStatus::OutputNotWritten;
}

}  // namespace

FinishedRun finishRun(const ProgramRecord& record, const ProgramEnding& ending,
                      const ReportContext& context, const SummaryOutput& output) {
  SummaryContext summary{context.programVersion, std::string(nameOf(context.measurement.clock)),
                         record.benchmarkCompleted ? measuredText(context) : ""};
  summary.reader = output.reader;
  summary.terminalColumns = output.terminalColumns;
  if (record.benchmarkCompleted) {
    summary.runsLine = automaticRunsText(record, ending.automaticRuns);
    for (const ScoreFigure& figure : scoreFiguresOf(record, context.measurement.clock))
      summary.warnings.insert(summary.warnings.end(), figure.warnings.begin(),
                              figure.warnings.end());
    for (std::string& warning : machineWarningsOf(context))
      summary.warnings.push_back(std::move(warning));
  }
  writeAll(output.descriptor, summaryText(runSummary(record, summary)));

  FinishedRun finished{ending.status, {}};
  if (ending.status == ExitStatus::WindowLost)
    finished.complaints.push_back("the window system went away; the program ended there");
  if (!ending.scratchLeft.empty()) outputNotWritten(finished, ending.scratchLeft);
  if (!ending.screenshotError.empty()) outputNotWritten(finished, ending.screenshotError);
  if (record.benchmarkCompleted && !ending.reportPath.empty()) {
    if (const auto error = writeReport(reportOf(record, context), ending.reportPath))
      outputNotWritten(finished, *error);
  }
  if (record.benchmarkCompleted) {
    if (const auto error = recordInHistory(reportOf(record, context), ending.history, std::getenv))
      outputNotWritten(finished, *error);
  }
  return finished;
}

}  // namespace keldoran
