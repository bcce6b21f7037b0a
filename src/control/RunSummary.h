#pragma once

#include <string>
#include <vector>

#include "control/Program.h"

namespace keldoran {

// What the summary says beside the record: the program and the clock the tests were timed on.
struct SummaryContext {
  std::string programVersion;
  std::string clockName;
};

// The few plain lines left below the program once it has ended: the scores of a completed run,
// or what stopped it. No lines when no test ran (help, the document viewer).
std::vector<std::string> runSummary(const ProgramRecord& record, const SummaryContext& context);

// The lines joined for a terminal or a pipe, each ending in a newline.
std::string summaryText(const std::vector<std::string>& lines);

}  // namespace keldoran
