#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/ExitStatus.h"
#include "control/ProgramRecord.h"
#include "control/RunConfiguration.h"
#include "control/RunReport.h"
#include "control/RunSummary.h"

namespace keldoran {

// How the program's screens ended, and what is left to keep of them.
struct ProgramEnding {
  ExitStatus status = ExitStatus::Completed;
  std::string screenshotError;       // empty: every picture was saved
  std::filesystem::path reportPath;  // empty: no report wanted
  std::string history = "off";       // "off", a SQLite file, or empty for the default file
  std::optional<AutomaticRuns> automaticRuns{};  // the summary says whether their target was met
  std::string scratchLeft{};  // empty: the disk test left nothing of its own on the drive
};

// Where the summary goes and who reads it.
struct SummaryOutput {
  int descriptor = 1;
  SummaryReader reader = SummaryReader::Script;
  int terminalColumns = 80;
};

struct FinishedRun {
  ExitStatus status = ExitStatus::Completed;
  std::vector<std::string> complaints;  // one line each for standard error, in order
};

// Writes the summary, then a completed benchmark's report and history record; a report, record
// or picture that could not be written, or scratch the disk test could not remove, turns a
// completed run's status into OutputNotWritten, and never hides another.
FinishedRun finishRun(const ProgramRecord& record, const ProgramEnding& ending,
                      const ReportContext& context, const SummaryOutput& output);

}  // namespace keldoran
