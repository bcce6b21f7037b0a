#pragma once

#include <string>
#include <vector>

#include "control/ProgramRecord.h"
#include "report/Report.h"

namespace keldoran {

// Who reads the summary: a person at a terminal, where the program's last screen still stands
// above it, or a script reading standard output, which gets every line whole.
enum class SummaryReader { Terminal, Script };

// How the summary is laid out, and what it says beside the run's report.
struct SummaryContext {
  SummaryReader reader = SummaryReader::Script;
  int terminalColumns = 80;  // a terminal's lines are broken to fit this width where they can be
  std::string runsLine{};    // automatic runs: how many, and whether the target was met
};

// The few plain lines left below the program once a benchmark run has completed, all read from
// its report: the heading, what was measured, how many runs were taken, the warnings, then the
// figures last: the scores (of several runs, each median with its interval and the last run's
// score beside it) and the advice. A terminal is not told again what its last screen shows: a
// single score.
std::vector<std::string> completedRunSummary(const Report& report, const SummaryContext& context);

// The line a script gets when no benchmark completed: the abort or the error. None for a terminal,
// whose last screen says it all, nor when no test ran (help, the document viewer).
std::vector<std::string> unfinishedRunSummary(const ProgramRecord& record,
                                              const std::string& programVersion,
                                              SummaryReader reader);

// The lines joined for a terminal or a pipe, each ending in a newline.
std::string summaryText(const std::vector<std::string>& lines);

}  // namespace keldoran
