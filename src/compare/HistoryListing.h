#pragma once

#include <span>
#include <string>

#include "compare/Comparison.h"

namespace keldoran {

// Recorded runs oldest first, one line each: when, where, and every score with its verdict
// against the run before it (or against `baseline` when given).
std::string historyListing(std::span<const NamedReport> runs, const NamedReport* baseline,
                           const VerdictRules& rules);

}  // namespace keldoran
