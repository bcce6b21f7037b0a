#pragma once

#include <span>
#include <string>
#include <vector>

#include "compare/Comparison.h"

namespace keldoran {

inline constexpr int kSlowerStatus = 4;     // --fail-if-slower: a chosen score is slower beyond it
inline constexpr int kUnjudgedStatus = 6;  // --fail-if-slower: a chosen score could not be judged

// What --fail-if-slower found: a line for each score slower beyond the limit or not to be judged,
// one when it passed on warned reports, and the status.
struct GateOutcome {
  std::vector<std::string> lines;  // without the program's name, each already safe to show
  int status = 0;
};

// Each chosen score of each report against the baseline: slower than `limitPercent` with 95 %
// confidence fails; a score it cannot judge never passes.
GateOutcome gateOnSlowdowns(const Comparison& comparison, double limitPercent,
                            std::span<const ComparedScore> scores);

}  // namespace keldoran
