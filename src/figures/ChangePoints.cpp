#include "figures/ChangePoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "figures/Median.h"
#include "figures/RankedSums.h"

namespace keldoran {
namespace {

// A run further than this many noises from its segment's level costs no more: one slowed run,
// however slow, cannot pay for a change of its own.
constexpr double kCapInNoises = 3.0;
// The price of one more change, in squared noises per natural logarithm of the fitted runs.
constexpr double kPenaltyPerLogRun = 3.0;
// A place whose cost is within this of the best holds the change too: the 95 % point of the
// chi-square of one degree of freedom, as a likelihood ratio reads.
constexpr double kLocationSlack = 3.84;
// median |x - y| of two independent normal deviates over their standard deviation.
constexpr double kMedianAbsoluteDifferencePerNoise = 0.6744897501960817 * 1.4142135623730951;

constexpr double kInfinite = std::numeric_limits<double>::infinity();

// The runs the fit sees: their place in the series, their log scores and the ranks of those.
struct FittedRuns {
  std::vector<std::size_t> runIndex;
  std::vector<double> logScores;  // less their median, so sums of squares keep their digits
  std::vector<double> ascending;
  std::vector<std::size_t> rankOf;
  std::vector<double> scores;
  double noise = 0.0;  // of a log score, so a fraction of the level
};

// From successive differences, which a shift of level touches once and a slowed run twice.
double noiseOf(const std::vector<double>& logScores) {
  std::vector<double> differences;
  for (std::size_t index = 1; index < logScores.size(); ++index)
    differences.push_back(std::fabs(logScores[index] - logScores[index - 1]));
  if (differences.empty()) return 0.0;
  const double median = medianOf(differences);
  if (median > 0.0) return median / kMedianAbsoluteDifferencePerNoise;
  // Scores that mostly repeat (a coarse clock): the mean difference still sees the steps.
  const double mean = std::accumulate(differences.begin(), differences.end(), 0.0) /
                      static_cast<double>(differences.size());
  return mean * std::sqrt(std::acos(-1.0)) / 2.0;
}

enum class WarnedRuns { LeftOut, Fitted };

bool mostRunsWarned(std::span<const SeriesRun> runs) {
  const auto warned =
      std::count_if(runs.begin(), runs.end(), [](const SeriesRun& run) { return run.warned; });
  return 2 * static_cast<std::size_t>(warned) > runs.size();
}

FittedRuns fittedRunsOf(std::span<const SeriesRun> runs, WarnedRuns warnedRuns) {
  FittedRuns fitted;
  for (std::size_t index = 0; index < runs.size(); ++index) {
    const SeriesRun& run = runs[index];
    if ((run.warned && warnedRuns == WarnedRuns::LeftOut) || !(run.score > 0.0) ||
        !std::isfinite(run.score))
      continue;
    fitted.runIndex.push_back(index);
    fitted.scores.push_back(run.score);
    fitted.logScores.push_back(std::log(run.score));
  }
  const double centre = medianOf(fitted.logScores);
  for (double& logScore : fitted.logScores) logScore -= centre;
  fitted.noise = noiseOf(fitted.logScores);
  std::vector<std::size_t> order(fitted.logScores.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
    return fitted.logScores[left] < fitted.logScores[right];
  });
  fitted.rankOf.resize(order.size());
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    fitted.rankOf[order[rank]] = rank;
    fitted.ascending.push_back(fitted.logScores[order[rank]]);
  }
  return fitted;
}

// The capped squared distances from their median of the values held, in squared noises.
double segmentCost(const RankedSums& held, double noise) {
  const std::size_t count = held.size();
  const double median =
      count % 2 == 1 ? held.orderStatistic(count / 2)
                     : (held.orderStatistic(count / 2 - 1) + held.orderStatistic(count / 2)) / 2.0;
  const double cap = kCapInNoises * noise;
  const RankedSums::Sums near = held.sumsWithin(median - cap, median + cap);
  const double squares = near.sumOfSquares - 2.0 * median * near.sum + near.count * median * median;
  return std::max(0.0, squares) / (noise * noise) +
         (static_cast<double>(count) - near.count) * kCapInNoises * kCapInNoises;
}

enum class Growth { FromFirst, FromLast };

// FromFirst: the cost of each segment from `first` to every end up to `last` (entry end - first
// - 1); FromLast: of each segment from every start down to `first` to `last` (entry start - first).
std::vector<double> segmentCosts(const FittedRuns& fitted, RankedSums& held, std::size_t first,
                                 std::size_t last, Growth growth) {
  std::vector<double> costs(last - first);
  held.clear();
  for (std::size_t step = 0; step < last - first; ++step) {
    const bool fromLast = growth == Growth::FromLast;
    const std::size_t index = fromLast ? last - 1 - step : first + step;
    held.insert(fitted.rankOf[index]);
    costs[fromLast ? index - first : step] = segmentCost(held, fitted.noise);
  }
  return costs;
}

// The starts of the segments after the first, by optimal partitioning: the least total cost of
// the runs before each place, found from every earlier place, so the answer is exact.
std::vector<std::size_t> optimalCuts(const FittedRuns& fitted, RankedSums& held) {
  const std::size_t count = fitted.logScores.size();
  const double penalty = kPenaltyPerLogRun * std::log(static_cast<double>(count));
  std::vector<double> best(count + 1, kInfinite);
  std::vector<std::size_t> previous(count + 1, 0);
  best[0] = -penalty;
  for (std::size_t start = 0; start + kShortestSegmentRuns <= count; ++start) {
    if (best[start] == kInfinite) continue;
    const std::vector<double> costs = segmentCosts(fitted, held, start, count, Growth::FromFirst);
    for (std::size_t end = start + kShortestSegmentRuns; end <= count; ++end) {
      const double total = best[start] + costs[end - start - 1] + penalty;
      if (total < best[end]) {
        best[end] = total;
        previous[end] = start;
      }
    }
  }
  std::vector<std::size_t> cuts;
  for (std::size_t end = count; previous[end] > 0; end = previous[end])
    cuts.push_back(previous[end]);
  std::reverse(cuts.begin(), cuts.end());
  return cuts;
}

double medianOfRange(const std::vector<double>& values, std::size_t first, std::size_t last) {
  return medianOf(std::span<const double>(values).subspan(first, last - first));
}

// Drops, smallest first, the shifts that stay within the threshold, merging their two segments.
void mergeSmallShifts(const FittedRuns& fitted, std::vector<std::size_t>& bounds,
                      double thresholdFraction) {
  while (bounds.size() > 2) {
    std::size_t smallest = 0;
    double smallestShift = kInfinite;
    for (std::size_t cut = 1; cut + 1 < bounds.size(); ++cut) {
      const double ratio = medianOfRange(fitted.scores, bounds[cut], bounds[cut + 1]) /
                           medianOfRange(fitted.scores, bounds[cut - 1], bounds[cut]);
      const double shift = std::fabs(std::log(ratio));
      if (ratio >= 1.0 - thresholdFraction && ratio <= 1.0 + thresholdFraction &&
          shift < smallestShift) {
        smallest = cut;
        smallestShift = shift;
      }
    }
    if (smallest == 0) return;
    bounds.erase(bounds.begin() + static_cast<std::ptrdiff_t>(smallest));
  }
}

struct Placement {
  std::size_t best = 0;
  std::size_t earliest = 0;
  std::size_t latest = 0;
};

// Every place between the neighbouring cuts whose cost is near the least one's.
Placement placementOf(const FittedRuns& fitted, RankedSums& held, std::size_t first,
                      std::size_t cut, std::size_t last) {
  const std::vector<double> heads = segmentCosts(fitted, held, first, last, Growth::FromFirst);
  const std::vector<double> tails = segmentCosts(fitted, held, first, last, Growth::FromLast);
  std::vector<double> totals(last - first + 1, kInfinite);
  for (std::size_t place = first + kShortestSegmentRuns; place + kShortestSegmentRuns <= last;
       ++place)
    totals[place - first] = heads[place - first - 1] + tails[place - first];
  // The fit's own place wins a tie, the earliest place any other.
  Placement placement{cut, cut, cut};
  for (std::size_t place = first; place <= last; ++place)
    if (totals[place - first] < totals[placement.best - first]) placement.best = place;
  const double bound = totals[placement.best - first] + kLocationSlack;
  placement.earliest = placement.latest = placement.best;
  for (std::size_t place = first; place <= last; ++place) {
    if (totals[place - first] > bound) continue;
    placement.earliest = std::min(placement.earliest, place);
    placement.latest = std::max(placement.latest, place);
  }
  return placement;
}

std::vector<SeriesSegment> segmentsOf(const FittedRuns& fitted,
                                      const std::vector<std::size_t>& bounds,
                                      std::size_t runCount) {
  std::vector<SeriesSegment> segments;
  for (std::size_t index = 0; index + 1 < bounds.size(); ++index) {
    SeriesSegment segment;
    segment.firstRun = index == 0 ? 0 : fitted.runIndex[bounds[index]];
    segment.lastRun =
        index + 2 == bounds.size() ? runCount - 1 : fitted.runIndex[bounds[index + 1]] - 1;
    segment.level = medianOfRange(fitted.scores, bounds[index], bounds[index + 1]);
    segment.fittedRuns = bounds[index + 1] - bounds[index];
    segments.push_back(segment);
  }
  return segments;
}

}  // namespace

SeriesChanges changePointsOf(std::span<const SeriesRun> runs, const ChangePointRules& rules) {
  SeriesChanges result;
  if (runs.empty()) return result;
  result.warnedRunsFitted = mostRunsWarned(runs);
  const FittedRuns fitted =
      fittedRunsOf(runs, result.warnedRunsFitted ? WarnedRuns::Fitted : WarnedRuns::LeftOut);
  result.noiseFraction = fitted.noise;
  const std::size_t count = fitted.logScores.size();
  if (count == 0) {
    std::vector<double> scores;
    for (const SeriesRun& run : runs) scores.push_back(run.score);
    result.segments.push_back({0, runs.size() - 1, medianOf(scores), 0});
    return result;
  }
  RankedSums held(fitted.ascending);
  std::vector<std::size_t> bounds{0};
  if (fitted.noise > 0.0 && count >= 2 * kShortestSegmentRuns) {
    for (std::size_t cut : optimalCuts(fitted, held)) bounds.push_back(cut);
  }
  bounds.push_back(count);
  mergeSmallShifts(fitted, bounds, rules.thresholdFraction);
  for (std::size_t cut = 1; cut + 1 < bounds.size(); ++cut) {
    const Placement placement =
        placementOf(fitted, held, bounds[cut - 1], bounds[cut], bounds[cut + 1]);
    bounds[cut] = placement.best;
    const auto before = std::span<const double>(fitted.scores)
                            .subspan(bounds[cut - 1], bounds[cut] - bounds[cut - 1]);
    const auto after =
        std::span<const double>(fitted.scores).subspan(bounds[cut], bounds[cut + 1] - bounds[cut]);
    ChangePoint change;
    change.lastRunBefore = fitted.runIndex[placement.best - 1];
    change.firstRunAfter = fitted.runIndex[placement.best];
    change.earliestLastRunBefore = fitted.runIndex[placement.earliest - 1];
    change.latestFirstRunAfter = fitted.runIndex[placement.latest];
    change.ratio = medianOf(after) / medianOf(before);
    change.interval95 = ratioIntervalOf(before, after);
    result.changes.push_back(change);
  }
  result.segments = segmentsOf(fitted, bounds, runs.size());
  return result;
}

}  // namespace keldoran
