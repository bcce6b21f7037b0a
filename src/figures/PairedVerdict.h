#pragma once

#include <span>
#include <vector>

#include "figures/MedianInterval.h"
#include "figures/Verdict.h"

namespace keldoran {

// Each round's candidate value over its baseline value; rounds missing either side are skipped.
std::vector<double> pairedRatiosOf(std::span<const double> baselineByRound,
                                   std::span<const double> candidateByRound);

// The fewest rounds whose paired ratios' interval reaches 95 %; below, no verdict is given.
inline constexpr int kFewestRoundsForConfidence = 6;

// The verdict of interleaved rounds: the median of the paired ratios with its order-statistics
// interval (95 %, or the confidence given), so drift that falls on both sides of a round cancels
// in its ratio.
Verdict pairedVerdictOf(std::span<const double> baselineByRound,
                        std::span<const double> candidateByRound, const VerdictRules& rules,
                        double confidence = kIntervalConfidence);

// Judged on two clocks at once, each clock's interval holds with 97.5 %, so that the two together
// call a difference that is not there at most 5 % of the time.
inline constexpr double kEachClockConfidence = 0.975;
// The fewest rounds whose paired ratios' interval reaches 97.5 %.
inline constexpr int kFewestRoundsForBothClocks = 7;
// A clock that could not see a change smaller than this says nothing of its kind at this load.
inline constexpr double kWidestMeasurableChange = 0.25;

// Each round's rate (one over the time) of one side on each clock: processor time counts the
// work, the monotonic clock the work and the waiting.
struct RoundRates {
  std::vector<double> work;
  std::vector<double> wall;
};

// What the same rounds say on each clock, each at kEachClockConfidence.
struct ClockVerdicts {
  Verdict work;
  Verdict wall;
  bool waitingMeasurable = false;  // the wall clock's interval is narrower than kWidestMeasurable
};

ClockVerdicts pairedClockVerdictsOf(const RoundRates& baseline, const RoundRates& candidate,
                                    const VerdictRules& rules);

// The two clocks' verdicts however they were reached, with whether the waiting can be measured.
ClockVerdicts clockVerdictsOf(const Verdict& work, const Verdict& wall, const VerdictRules& rules);

// The clock that decides a verdict of both clocks: the wall clock when the waiting changed alone,
// or beyond what the work explains (its interval wholly past the work's), else the work.
enum class DecidingClock { None, Work, Wall };
DecidingClock decidingClockOf(const ClockVerdicts& clocks, VerdictWord word);

// The one verdict of both clocks: slower when either is sure of it, else faster when either is,
// else the same when the work is and the waiting too or not measurable; its ratio and interval
// are those of the clock that decided.
Verdict combinedVerdictOf(const ClockVerdicts& clocks);

}  // namespace keldoran
