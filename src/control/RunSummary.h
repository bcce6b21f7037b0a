#pragma once

#include <string>
#include <vector>

#include "control/Program.h"

namespace keldoran {

// What the summary says beside the record: the program and the clock the tests were timed on.
struct SummaryContext {
  std::string programVersion;
  std::string clockName;
  std::string measured;  // what was measured, in one line; empty: no such line
};

// The few plain lines left below the program once it has ended: what was measured and the scores
// of a completed run (the last run's, each with its median and spread when there were several),
// or what stopped it. No lines when no test ran (help, the document viewer).
std::vector<std::string> runSummary(const ProgramRecord& record, const SummaryContext& context);

// The lines joined for a terminal or a pipe, each ending in a newline.
std::string summaryText(const std::vector<std::string>& lines);

}  // namespace keldoran
