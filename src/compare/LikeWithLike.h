#pragma once

#include <span>
#include <string>
#include <vector>

#include "compare/Comparison.h"

namespace keldoran {

// One thing a report measured with (clock, display, drive, build, version, machine), by the name
// the like-with-like lines give it.
struct MeasuredFacet {
  const char* name = "";
  std::string value;      // empty when the report did not record it
  bool recorded = false;  // false: the report is older than the facet, so nothing is set against it
};

// Every facet of a report, always in the same order.
std::vector<MeasuredFacet> measuredFacetsOf(const Report& report);

// Whether two reports measured alike: no facet that both recorded differs.
bool measuredAlike(const Report& first, const Report& second);

// One line for each thing the reports measured differently (clock, display, drive, build,
// version, machine), naming the scores it sways most where some are swayed more than others
// (display: processor and video; drive: disk) and each report's value; empty when they measured
// alike.
std::vector<std::string> measuredDifferences(std::span<const NamedReport> reports);

}  // namespace keldoran
