#pragma once

#include <optional>
#include <span>

#include "figures/ChangePoints.h"
#include "figures/Verdict.h"

namespace keldoran {

// How far this machine's figures wander between sessions, from earlier reports of one setup: the
// largest factor between consecutive medians. A new pair of reports of the same build exceeds the
// largest of n earlier pairs with a chance of at most 1 in n + 1, so 19 pairs give 95 %.
struct DriftAllowance {
  int pairs = 0;
  double factor = 1.0;  // at least 1
};

inline constexpr int kDriftPairsFor95 = 19;
// A clock judged beside another holds its half of the 5 %: 1 in 40, from 39 pairs.
inline constexpr int kDriftPairsForEachClock = 39;

// The earlier pairs a drift must rest on to hold with `confidence`: 95 %, or each clock's 97.5 %.
constexpr int driftPairsFor(double confidence) {
  return confidence > kIntervalConfidence ? kDriftPairsForEachClock : kDriftPairsFor95;
}

// From a setup's medians in the order of their instants; none without two.
std::optional<DriftAllowance> driftAllowanceOf(std::span<const double> mediansInTimeOrder);

// The same over a series whose level may have shifted: only pairs within one level between its
// change points count, so a real step is not taken for the machine's wandering.
std::optional<DriftAllowance> driftAllowanceWithinLevelsOf(
    std::span<const double> mediansInTimeOrder, const ChangePointRules& rules);

// Two reports made apart: the interval of their ratio widened by the drift on both sides, so a
// verdict needs a change larger than the machine's own wandering; without a drift known from
// enough pairs for the `confidence` the verdict holds with, no word.
Verdict apartVerdictOf(const Verdict& withinReports, const std::optional<DriftAllowance>& drift,
                       const VerdictRules& rules, double confidence = kIntervalConfidence);

}  // namespace keldoran
