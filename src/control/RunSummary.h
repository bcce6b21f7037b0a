#pragma once

#include <string>
#include <vector>

#include "control/ProgramRecord.h"

namespace keldoran {

// Who reads the summary: a person at a terminal, where the program's last screen still stands
// above it, or a script reading standard output, which gets every line whole.
enum class SummaryReader { Terminal, Script };

// What the summary says beside the record: the program and the clock the tests were timed on.
struct SummaryContext {
  std::string programVersion;
  std::string clockName;
  std::string measured;  // what was measured, in one line; empty: no such line
  SummaryReader reader = SummaryReader::Script;
  int terminalColumns = 80;  // a terminal's lines are broken to fit this width where they can be
  std::vector<std::string> warnings{};  // why figures should not be trusted, one line each
  std::string runsLine{};             // automatic runs: how many, and whether the target was met
};

// The few plain lines left below the program once it has ended: the heading, what was measured
// and the scores of a completed run (of several runs, each median with its interval and the last
// run's score beside it), the warnings, or what stopped it. A terminal is not told again what its last screen shows: a
// single score, the abort or the error. No lines when no test ran (help, the document viewer).
std::vector<std::string> runSummary(const ProgramRecord& record, const SummaryContext& context);

// The lines joined for a terminal or a pipe, each ending in a newline.
std::string summaryText(const std::vector<std::string>& lines);

}  // namespace keldoran
