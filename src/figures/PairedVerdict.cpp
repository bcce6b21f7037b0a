/*
 * Turns interleaved rounds of two programs into verdicts. Each round's candidate is divided by its
 * baseline, and the median and order-statistics interval of those ratios give one clock's verdict.
 * clockVerdictsOf then marks whether the wall clock could see a change at all. combinedVerdictOf
 * merges the work and wall verdicts into one word, taking the ratio and interval from the clock
 * that decidingClockOf picks.
 */
#include "figures/PairedVerdict.h"

#include <algorithm>
#include <cmath>

#include "figures/DetectableChange.h"

namespace keldoran {

std::vector<double> pairedRatiosOf(std::span<const double> baselineByRound,
                                   std::span<const double> candidateByRound) {
  std::vector<double> ratios;
  // Rounds past the shorter list have no partner and are dropped; a baseline of zero or less, or a
  // non-finite candidate, skips its round, so there may be fewer ratios than rounds.
  const std::size_t rounds = std::min(baselineByRound.size(), candidateByRound.size());
  for (std::size_t round = 0; round < rounds; ++round)
    if (baselineByRound[round] > 0.0 && std::isfinite(candidateByRound[round]))
      ratios.push_back(candidateByRound[round] / baselineByRound[round]);
  return ratios;
}

Verdict pairedVerdictOf(std::span<const double> baselineByRound,
                        std::span<const double> candidateByRound, const VerdictRules& rules,
                        double confidence) {
  const std::vector<double> ratios = pairedRatiosOf(baselineByRound, candidateByRound);
  Verdict verdict;
  if (ratios.empty()) return verdict;
  const MedianInterval interval = medianIntervalOf(ratios, confidence);
  verdict.ratio = interval.median;
  // With too few ratios the coverage falls short; the ratio is still kept, but no interval is set,
  // so the word below becomes NoVerdict.
  if (interval.coverage >= confidence)
    verdict.interval95 = RatioInterval{interval.lower, interval.upper, interval.coverage};
  // Same covers any ratio not beyond the threshold: ratio 0.97, interval [0.95, 0.99], threshold
  // 0.05 lies wholly below 1 but is not below 0.95, so it gives Same.
  verdict.word = !verdict.interval95                                ? VerdictWord::NoVerdict
                 : isFasterBeyond(verdict, rules.thresholdFraction) ? VerdictWord::Faster
                 : isSlowerBeyond(verdict, rules.thresholdFraction) ? VerdictWord::Slower
                                                                    : VerdictWord::Same;
  return verdict;
}

ClockVerdicts pairedClockVerdictsOf(const RoundRates& baseline, const RoundRates& candidate,
                                    const VerdictRules& rules) {
  return clockVerdictsOf(
      pairedVerdictOf(baseline.work, candidate.work, rules, kEachClockConfidence),
      pairedVerdictOf(baseline.wall, candidate.wall, rules, kEachClockConfidence), rules);
}

ClockVerdicts clockVerdictsOf(const Verdict& work, const Verdict& wall, const VerdictRules& rules) {
  ClockVerdicts clocks{work, wall, false};
  const auto waiting = smallestDetectableChange(clocks.wall, rules.thresholdFraction);
  // The waiting counts as measurable only when a detectable change comes back and it is at most
  // kWidestMeasurableChange, 0.25.
  clocks.waitingMeasurable = waiting && *waiting <= kWidestMeasurableChange;
  return clocks;
}

DecidingClock decidingClockOf(const ClockVerdicts& clocks, VerdictWord word) {
  if (word != VerdictWord::Slower && word != VerdictWord::Faster) return DecidingClock::None;
  // When only one clock says the word, that clock decided: if the wall disagrees the work did,
  // else the wall did.
  if (clocks.wall.word != word) return DecidingClock::Work;
  if (clocks.work.word != word) return DecidingClock::Wall;
  // A sleep or an fsync costs a little work too: the waiting names it when it grew further.
  const auto& wall = clocks.wall.interval95;
  const auto& work = clocks.work.interval95;
  if (!wall || !work) return DecidingClock::Work;
  // Both say it: slower needs the wall's whole interval below the work's, e.g. work [0.90, 0.95]
  // and wall [0.70, 0.85], where 0.85 < 0.90 names the wall.
  const bool beyond = word == VerdictWord::Slower ? wall->high < work->low : wall->low > work->high;
  return beyond ? DecidingClock::Wall : DecidingClock::Work;
}

Verdict combinedVerdictOf(const ClockVerdicts& clocks) {
  const auto says = [&](VerdictWord word) {
    return clocks.work.word == word || clocks.wall.word == word;
  };
  // Slower outranks Faster: work Faster and wall Slower gives Slower, and decidingClockOf then
  // names the wall, since only it said so.
  const VerdictWord word =
      says(VerdictWord::Slower) ? VerdictWord::Slower
      : says(VerdictWord::Faster) ? VerdictWord::Faster
      : clocks.work.word == VerdictWord::Same &&
              (clocks.wall.word == VerdictWord::Same || !clocks.waitingMeasurable)
          ? VerdictWord::Same
          : VerdictWord::NoVerdict;
  // For Same or NoVerdict decidingClockOf returns None, so the work clock's ratio and interval are
  // used.
  Verdict verdict =
      decidingClockOf(clocks, word) == DecidingClock::Wall ? clocks.wall : clocks.work;
  verdict.word = word;
  return verdict;
}

}  // namespace keldoran
