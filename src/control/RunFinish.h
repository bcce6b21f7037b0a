#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/ExitStatus.h"
#include "control/ProgramRecord.h"
#include "control/RunConfiguration.h"
#include "control/RunReport.h"
#include "control/RunSummary.h"
#include "report/Report.h"

namespace keldoran {

// Where the summary goes and who reads it.
struct SummaryOutput {
  int descriptor = 1;
  SummaryReader reader = SummaryReader::Script;
  int terminalColumns = 80;
};

struct FinishedRun {
  ExitStatus status = ExitStatus::Completed;
  std::vector<std::string> complaints;  // one line each for standard error, in order
  std::optional<Report> report;         // a completed benchmark run's one value, as rendered
};

// Builds a completed benchmark run's report once, then renders it: the summary, the report file
// the configuration names and the history record. A report, record or picture that could not be
// written, or scratch the disk test could not remove, turns a completed run's status into
// OutputNotWritten, and never hides another.
FinishedRun finishRun(const ProgramRecord& record, const RunConfiguration& configuration,
                      const RunCircumstances& circumstances, const SummaryOutput& output);

}  // namespace keldoran
