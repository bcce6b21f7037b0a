#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/Report.h"

namespace keldoran {

// Every warning a report carries, in the order its summary prints them: each test's, the overall
// score's, then the machine's; as the report holds them, not yet made safe to show.
std::vector<std::string> warningsOf(const Report& report);

// The warnings of many reports, each kind once: lines that differ only in their figures are one
// line with each figure's range ("48-61%"), followed, with more than one report, by how many gave
// it, counted in `unit` ("(3 of 10 rounds)"). Not yet made safe to show.
std::vector<std::string> gatheredWarnings(std::span<const Report* const> reports,
                                          std::string_view unit);

}  // namespace keldoran
