#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "report/Report.h"

namespace keldoran {

// A report as the history keeps it, split by its fields into two compact byte forms: the setup,
// what the run measured with (program, format, build, clock, host), shared by many runs and so
// kept once; and the run, everything a run has of its own (what ran, when, its figures, warnings,
// advice and the machine's state at its start and end).
struct StoredReport {
  std::string setup;
  std::string run;
};

StoredReport storedReportOf(const Report& report);

// The report again, its instant from the history's column; on damage, what is wrong in a few
// words. A run that is a report's text, kept as it was found, is read as a report file is, and its
// setup is empty.
std::variant<Report, std::string> reportOfStored(std::string_view setup, std::string_view run,
                                                 std::optional<std::int64_t> utcSeconds);

// A stable digest of bytes, so that one report imported twice is one row and a setup kept once.
std::int64_t digestOf(std::string_view bytes);

}  // namespace keldoran
