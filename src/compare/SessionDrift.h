#pragma once

#include <optional>
#include <span>

#include "report/ClockTimes.h"
#include "compare/Comparison.h"
#include "figures/DriftAllowance.h"
#include "history/RunHistory.h"

namespace keldoran {

// This machine's drift for one score of the baseline's setup: the runs in the history measured
// like the baseline, in the order of their instants.
std::optional<DriftAllowance> sessionDriftOf(const Report& baseline, ScoreKind score,
                                             std::span<const RecordedRun> history);

// The same for one clock of the score: the runs' rates on it, of the runs that kept it.
std::optional<DriftAllowance> sessionDriftOf(const Report& baseline, ScoreKind score,
                                             RepetitionClock clock,
                                             std::span<const RecordedRun> history);

// Judges every verdict of reports made apart within the drift of its score; what is known.
void judgeWithinDrift(Comparison& comparison, const Report& baseline,
                      std::span<const RecordedRun> history, const VerdictRules& rules);

// The same with a drift the user knows (--drift), for every score and clock alike.
void judgeWithinDrift(Comparison& comparison, const DriftAllowance& drift,
                      const VerdictRules& rules);

}  // namespace keldoran
