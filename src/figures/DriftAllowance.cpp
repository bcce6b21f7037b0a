/*
 * Measures how far one setup's consecutive medians wander, then widens a comparison's interval by
 * that factor. Both public entry points go through driftOverPairs. The within-levels variant first
 * fits change points to the medians, treating them as runs that did not warn, and skips every pair
 * that straddles a segment start.
 */
#include "figures/DriftAllowance.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace keldoran {
namespace {

// Over the pairs of neighbours that do not straddle one of `levelStarts` (ascending).
std::optional<DriftAllowance> driftOverPairs(std::span<const double> mediansInTimeOrder,
                                             std::span<const std::size_t> levelStarts) {
  DriftAllowance drift;
  for (std::size_t index = 1; index < mediansInTimeOrder.size(); ++index) {
    // The index names the later run of a pair, so a segment starting at 5 drops only the pair (4,
    // 5); binary_search needs levelStarts ascending.
    if (std::binary_search(levelStarts.begin(), levelStarts.end(), index)) continue;
    const double earlier = mediansInTimeOrder[index - 1];
    const double later = mediansInTimeOrder[index];
    // The negated tests also drop NaN medians.
    if (!(earlier > 0.0) || !(later > 0.0)) continue;
    // The larger ratio in either direction keeps the factor at least 1: 100 then 80 gives 1.25.
    drift.factor = std::max(drift.factor, std::max(later / earlier, earlier / later));
    ++drift.pairs;
  }
  if (drift.pairs == 0) return std::nullopt;
  return drift;
}

}  // namespace

std::optional<DriftAllowance> driftAllowanceOf(std::span<const double> mediansInTimeOrder) {
  return driftOverPairs(mediansInTimeOrder, {});
}

std::optional<DriftAllowance> driftAllowanceWithinLevelsOf(
    std::span<const double> mediansInTimeOrder, const ChangePointRules& rules) {
  std::vector<SeriesRun> series;
  for (double median : mediansInTimeOrder) series.push_back({median, false});
  std::vector<std::size_t> levelStarts;
  // The first segment starts at run 0, which is not a change.
  for (const SeriesSegment& segment : changePointsOf(series, rules).segments)
    if (segment.firstRun > 0) levelStarts.push_back(segment.firstRun);
  return driftOverPairs(mediansInTimeOrder, levelStarts);
}

Verdict apartVerdictOf(const Verdict& withinReports, const std::optional<DriftAllowance>& drift,
                       const VerdictRules& rules, double confidence) {
  Verdict verdict = withinReports;
  if (!verdict.ratio) return verdict;
  // Too few pairs gives no word but keeps the ratio and unwidened interval.
  if (!drift || drift->pairs < driftPairsFor(confidence) || !verdict.interval95) {
    verdict.word = VerdictWord::NoVerdict;
    return verdict;
  }
  // An interval of 0.95–1.02 with factor 1.03 becomes about 0.922–1.051.
  verdict.interval95 =
      RatioInterval{verdict.interval95->low / drift->factor,
                    verdict.interval95->high * drift->factor, verdict.interval95->coverage};
  verdict.word = isFasterBeyond(verdict, rules.thresholdFraction)   ? VerdictWord::Faster
                 : isSlowerBeyond(verdict, rules.thresholdFraction) ? VerdictWord::Slower
                                                                    : VerdictWord::Same;
  return verdict;
}

}  // namespace keldoran
