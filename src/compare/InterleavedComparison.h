#pragma once

#include <string>

#include "compare/Comparison.h"
#include "compare/InterleavedRun.h"

namespace keldoran {

// Each side's score in every round: the median of that round's report.
std::vector<double> roundValuesOf(const std::vector<Report>& rounds, ScoreKind score);

// The baseline's rounds first, then the candidate's, judged by their paired ratios round by round.
Comparison compareInterleaved(const std::string& baselineName, const std::string& candidateName,
                              const InterleavedReports& reports, const VerdictRules& rules);

}  // namespace keldoran
