#pragma once

#include <span>
#include <string>
#include <vector>

#include "compare/Comparison.h"

namespace keldoran {

// One line for each thing the reports measured differently (clock, display, drive, build,
// version, machine), naming each report's value; empty when they measured alike.
std::vector<std::string> measuredDifferences(std::span<const NamedReport> reports);

}  // namespace keldoran
