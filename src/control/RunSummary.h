#pragma once

#include <string>
#include <vector>

#include "control/Program.h"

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
};

// The few plain lines left below the program once it has ended: the heading, what was measured
// and the scores of a completed run (the last run's, each with its median and spread when there
// were several), or what stopped it. A terminal is not told again what its last screen shows: a
// single score, the abort or the error. No lines when no test ran (help, the document viewer).
std::vector<std::string> runSummary(const ProgramRecord& record, const SummaryContext& context);

// The lines joined for a terminal or a pipe, each ending in a newline.
std::string summaryText(const std::vector<std::string>& lines);

}  // namespace keldoran
