#pragma once

#include <span>
#include <string>

#include "compare/ComparedReport.h"

namespace keldoran {

// The reports side by side, one column each: run mode, clock, display, runs, and every score
// with its spread over the runs and its ratio to the first report's.
std::string compareTable(std::span<const ComparedReport> reports);

// The same rows as CSV: a header of file names, then one line per figure.
std::string compareCsv(std::span<const ComparedReport> reports);

}  // namespace keldoran
