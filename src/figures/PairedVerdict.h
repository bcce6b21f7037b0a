#pragma once

#include <span>
#include <vector>

#include "figures/Verdict.h"

namespace keldoran {

// Each round's candidate value over its baseline value; rounds missing either side are skipped.
std::vector<double> pairedRatiosOf(std::span<const double> baselineByRound,
                                   std::span<const double> candidateByRound);

// The fewest rounds whose paired ratios' interval reaches 95 %; below, no verdict is given.
inline constexpr int kFewestRoundsForConfidence = 6;

// The verdict of interleaved rounds: the median of the paired ratios with its order-statistics
// 95 % interval, so drift that falls on both sides of a round cancels in its ratio.
Verdict pairedVerdictOf(std::span<const double> baselineByRound,
                        std::span<const double> candidateByRound, const VerdictRules& rules);

}  // namespace keldoran
