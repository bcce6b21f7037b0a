#pragma once

#include <string>
#include <vector>

#include "compare/Comparison.h"
#include "compare/InterleavedRun.h"
#include "report/ClockTimes.h"

namespace keldoran {

// Each side's score in every round: the median of that round's report.
std::vector<double> roundValuesOf(const std::vector<Report>& rounds, ScoreKind score);

// Each side's rate on one clock (one over the time) in every round: the median over the round's
// runs of its fastest repetition on the `clock`'s times, the overall's from the three tests'
// times summed; empty when a report did not time every repetition on that clock.
std::vector<double> roundRatesOf(const std::vector<Report>& rounds, ScoreKind score,
                                 RepetitionClock clock);

// The baseline's rounds first, then the candidate's, judged by their paired ratios round by round.
Comparison compareInterleaved(const std::string& baselineName, const std::string& candidateName,
                              const InterleavedReports& reports, const VerdictRules& rules);

}  // namespace keldoran
