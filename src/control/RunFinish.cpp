/*
 * Turns the program's record into its closing outputs: the report, built once and only for a
 * completed benchmark, the summary written to the given descriptor, and complaint lines for
 * standard error. Complaints are added in a fixed order: failure reason, lost window, leftover
 * scratch, screenshot, report file, then history. Any output that could not be kept lowers only a
 * Completed status to OutputNotWritten, so a failed or aborted status stays as it was.
 */
#include "control/RunFinish.h"

#include "base/WriteAll.h"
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

FinishedRun finishRun(const ProgramRecord& record, const RunConfiguration& configuration,
                      const RunCircumstances& circumstances, const SummaryOutput& output) {
  // Starts from the status the program ended with; the report stays empty unless every test of
  // every run stored its score.
  FinishedRun finished{circumstances.status, {}, std::nullopt};
  if (record.benchmarkCompleted) finished.report = reportOf(record, circumstances);
  const SummaryContext summary{output.reader, output.terminalColumns,
                               automaticRunsText(record, configuration.automaticRuns)};
  // A completed run summarises its report; otherwise the summary is built from the raw record.
  writeAll(output.descriptor,
           summaryText(finished.report ? completedRunSummary(*finished.report, summary)
                                       : unfinishedRunSummary(record, circumstances.programVersion,
                                                              output.reader)));

  // The fixed error screen names only a code and a step: the line says which path and why.
  if (circumstances.status == ExitStatus::Failed && !circumstances.failureReason.empty())
    finished.complaints.push_back(circumstances.failureReason);
  if (circumstances.status == ExitStatus::WindowLost)
    finished.complaints.push_back("the window system went away; the program ended there");
  if (!circumstances.scratchLeft.empty()) outputNotWritten(finished, circumstances.scratchLeft);
  if (!circumstances.screenshotError.empty())
    outputNotWritten(finished, circumstances.screenshotError);
  // An unfinished run writes no report file and no history record, so only its summary and
  // complaints come back.
  if (!finished.report) return finished;
  if (!configuration.reportPath.empty()) {
    if (const auto error = writeReport(*finished.report, configuration.reportPath))
      outputNotWritten(finished, *error);
  }
  const HistoryPlace& history = configuration.history;
  // A history set to Nowhere counts as an output not written, reported with its own stored
  // complaint.
  if (history.choice == HistoryChoice::Nowhere) outputNotWritten(finished, history.nowhere);
  if (history.choice == HistoryChoice::File || history.choice == HistoryChoice::Server) {
    if (const auto error = recordInHistory(*finished.report, history))
      outputNotWritten(finished, *error);
  }
  return finished;
}

}  // namespace keldoran
