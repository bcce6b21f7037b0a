/*
 * Judges a candidate against a baseline by the ratio of their medians. verdictOf bootstraps a 95%
 * interval for that ratio: each round resamples both sides with replacement from one seeded
 * splitmix64 stream and keeps the ratio of their medians. The same seed and the same values
 * therefore always give the same interval. The word is faster or slower only when the ratio passes
 * the threshold and the interval, if there is one, lies wholly on that side of 1. medianInterval95
 * resamples a single set the same way.
 */
#include "compare/Verdict.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace keldoran {
namespace {

// splitmix64: the same stream on every platform, unlike the standard library's distributions.
class SeededStream {
 public:
  explicit SeededStream(std::uint64_t seed) : state_(seed) {}

  // Precondition: count > 0. Both callers pass the size of a list that already holds at least two
  // values.
  std::size_t below(std::size_t count) {
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<std::size_t>(z % count);  // the bias is below count / 2^64
  }

 private:
  std::uint64_t state_;
};

// Reorders `values`, which must be non-empty. After nth_element the largest element before the
// middle is the lower middle value. For example, {4,1,3,2} gives upper 3 and lower 2, so the
// median is 2.5.
double medianOf(std::vector<double>& values) {
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(middle), values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + static_cast<long>(middle));
  return (lower + upper) / 2.0;
}

// Works on a copy, so the caller's values keep their order.
double medianOf(std::span<const double> values) {
  std::vector<double> copy(values.begin(), values.end());
  return medianOf(copy);
}

// Draws values.size() values with replacement. `into` is reused from round to round.
void resample(std::span<const double> values, SeededStream& stream, std::vector<double>& into) {
  into.resize(values.size());
  for (double& value : into) value = values[stream.below(values.size())];
}

// The 2.5th and 97.5th percentiles, interpolated between neighbouring order statistics.
RatioInterval centralNinetyFive(std::vector<double>& estimates) {
  // For example, with 1000 estimates the position is 0.025 × 999 = 24.975, so the low bound is
  // estimates[24] + 0.975 × (estimates[25] − estimates[24]).
  std::sort(estimates.begin(), estimates.end());
  const auto at = [&](double fraction) {
    const double position = fraction * static_cast<double>(estimates.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    // Keeps `above` in range when the position lands on the last estimate, as it does when there
    // is only one.
    const std::size_t above = std::min(below + 1, estimates.size() - 1);
    const double weight = position - static_cast<double>(below);
    return estimates[below] + (estimates[above] - estimates[below]) * weight;
  };
  return {at(0.025), at(0.975)};
}

}  // namespace

const char* verdictWordText(VerdictWord word) {
  switch (word) {
    case VerdictWord::Faster:
      return "faster";
    case VerdictWord::Slower:
      return "slower";
    case VerdictWord::Same:
      return "same";
    case VerdictWord::NoVerdict:
      return "-";
  }
  return "-";
}

std::optional<RatioInterval> medianInterval95(std::span<const double> values,
                                              const VerdictRules& rules) {
  // Fewer than two values give no interval.
  if (values.size() < 2 || rules.resampleCount < 1) return std::nullopt;
  SeededStream stream(rules.seed);
  std::vector<double> drawn;
  std::vector<double> medians;
  medians.reserve(static_cast<std::size_t>(rules.resampleCount));
  for (int round = 0; round < rules.resampleCount; ++round) {
    resample(values, stream, drawn);
    medians.push_back(medianOf(drawn));
  }
  return centralNinetyFive(medians);
}

Verdict verdictOf(std::span<const double> baselineValues, std::span<const double> candidateValues,
                  const VerdictRules& rules) {
  Verdict verdict;
  // With either side empty, the default Verdict comes back, with no ratio and no interval.
  if (baselineValues.empty() || candidateValues.empty()) return verdict;
  const double baselineMedian = medianOf(baselineValues);
  // Scores are speeds: a baseline of 0 (or less, in a hand-made report) has no ratio to it.
  if (!(baselineMedian > 0.0)) return verdict;
  verdict.ratio = medianOf(candidateValues) / baselineMedian;
  // An interval needs at least two values on each side; otherwise the word rests on the ratio
  // alone.
  if (baselineValues.size() >= 2 && candidateValues.size() >= 2 && rules.resampleCount > 0) {
    SeededStream stream(rules.seed);
    std::vector<double> baselineDrawn;
    std::vector<double> candidateDrawn;
    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(rules.resampleCount));
    bool bounded = true;
    // Stops at the first round whose baseline median is not positive. That round's ratio is pushed
    // but never used, because no interval is set then.
    for (int round = 0; round < rules.resampleCount && bounded; ++round) {
      resample(baselineValues, stream, baselineDrawn);
      resample(candidateValues, stream, candidateDrawn);
      const double denominator = medianOf(baselineDrawn);
      bounded = denominator > 0.0;  // a resample of zeros would give no finite ratio
      ratios.push_back(medianOf(candidateDrawn) / denominator);
    }
    if (bounded) verdict.interval95 = centralNinetyFive(ratios);
  }
  // With no interval, the ratio alone decides: 1.08 against a fraction of 0.05 is faster.
  if (isFasterBeyond(verdict, rules.thresholdFraction))
    verdict.word = VerdictWord::Faster;
  else if (isSlowerBeyond(verdict, rules.thresholdFraction))
    verdict.word = VerdictWord::Slower;
  else
    verdict.word = VerdictWord::Same;
  return verdict;
}

bool isSlowerBeyond(const Verdict& verdict, double fraction) {
  if (!verdict.ratio) return false;
  // For example, ratio 0.9 with fraction 0.05 but an interval reaching 1.02 is not slower, so the
  // verdict is Same.
  const bool confident = !verdict.interval95 || verdict.interval95->high < 1.0;
  return confident && *verdict.ratio < 1.0 - fraction;
}

bool isFasterBeyond(const Verdict& verdict, double fraction) {
  if (!verdict.ratio) return false;
  const bool confident = !verdict.interval95 || verdict.interval95->low > 1.0;
  return confident && *verdict.ratio > 1.0 + fraction;
}

}  // namespace keldoran
