#pragma once

#include <span>
#include <string>
#include <vector>

#include "compare/CompareOutcome.h"
#include "compare/Comparison.h"

namespace keldoran {

// What --fail-if-slower found: a line for each score slower beyond the limit or not to be judged,
// one when it passed on warned reports, and the status.
struct GateOutcome {
  std::vector<std::string> lines;  // without the program's name, each already safe to show
  CompareExitStatus status = CompareExitStatus::Compared;
};

// Each chosen score of each report against the baseline: slower than `limitPercent` with 95 %
// confidence fails; a score it cannot judge never passes.
GateOutcome gateOnSlowdowns(const Comparison& comparison, double limitPercent,
                            std::span<const ScoreKind> scores);

}  // namespace keldoran
