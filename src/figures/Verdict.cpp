#include "figures/Verdict.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "figures/Median.h"

namespace keldoran {
namespace {

// splitmix64: the same stream on every platform, unlike the standard library's distributions.
class SeededStream {
 public:
  explicit SeededStream(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// z % count without a division, which would be most of a resample's time: exact for every 64-bit z
// with a 128-bit reciprocal (Lemire, Kaser and Kurz, "Faster remainder by direct computation").
class Remainder {
 public:
  explicit Remainder(std::uint64_t count)
      : count_(count), reciprocal_(count > 1 ? ~Wide{0} / count + 1 : 0) {}
  std::uint64_t of(std::uint64_t z) const {
    const Wide fraction = reciprocal_ * z;
    const Wide low = ((fraction & ~std::uint64_t{0}) * count_) >> 64;
    return static_cast<std::uint64_t>((low + (fraction >> 64) * count_) >> 64);
  }

 private:
  __extension__ typedef unsigned __int128 Wide;  // GCC's and Clang's, not the standard's
  std::uint64_t count_;
  Wide reciprocal_;
};

// Draws resamples of `values` and gives each one's median, counting how often each value was drawn
// instead of sorting the drawn values: the same medians as sorting them, in a fraction of the time.
class Resampler {
 public:
  explicit Resampler(std::span<const double> values)
      : values_(values),
        remainder_(values.size()),
        ascending_(values.size()),
        drawnCounts_(values.size()) {
    for (std::size_t index = 0; index < ascending_.size(); ++index) ascending_[index] = index;
    std::stable_sort(ascending_.begin(), ascending_.end(),
                     [&](std::size_t a, std::size_t b) { return values_[a] < values_[b]; });
  }

  // Each value drawn by the stream's next number modulo the count: the bias is below count / 2^64.
  void draw(SeededStream& stream) {
    std::fill(drawnCounts_.begin(), drawnCounts_.end(), 0);
    for (std::size_t draw = 0; draw < values_.size(); ++draw)
      ++drawnCounts_[remainder_.of(stream.next())];
  }

  // The median of the last draw: of an even count, the mean of the two middle values.
  double drawnMedian() const {
    const std::size_t middle = values_.size() / 2;
    const double upper = drawnAt(middle);
    if (values_.size() % 2 == 1) return upper;
    return (drawnAt(middle - 1) + upper) / 2.0;
  }

 private:
  // The drawn value of this rank, counting from the smallest.
  double drawnAt(std::size_t rank) const {
    std::size_t below = 0;
    for (const std::size_t index : ascending_) {
      below += drawnCounts_[index];
      if (below > rank) return values_[index];
    }
    return values_[ascending_.back()];
  }

  std::span<const double> values_;
  Remainder remainder_;
  std::vector<std::size_t> ascending_;  // indices of the values, smallest value first
  std::vector<std::size_t> drawnCounts_;
};

// The 2.5th and 97.5th percentiles, interpolated between neighbouring order statistics.
RatioInterval centralNinetyFive(std::vector<double>& estimates) {
  // Only four order statistics are read: each is placed where a full sort would put it.
  const auto at = [&](double fraction) {
    const double position = fraction * static_cast<double>(estimates.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    const std::size_t above = std::min(below + 1, estimates.size() - 1);
    const double weight = position - static_cast<double>(below);
    const auto belowAt = estimates.begin() + static_cast<long>(below);
    std::nth_element(estimates.begin(), belowAt, estimates.end());
    const double belowValue = *belowAt;
    const double aboveValue =
        above == below ? belowValue : *std::min_element(belowAt + 1, estimates.end());
    return belowValue + (aboveValue - belowValue) * weight;
  };
  const double low = at(0.025);
  return {low, at(0.975)};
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
  if (values.size() < 2 || rules.resampleCount < 1) return std::nullopt;
  SeededStream stream(rules.seed);
  Resampler resampler(values);
  std::vector<double> medians;
  medians.reserve(static_cast<std::size_t>(rules.resampleCount));
  for (int round = 0; round < rules.resampleCount; ++round) {
    resampler.draw(stream);
    medians.push_back(resampler.drawnMedian());
  }
  return centralNinetyFive(medians);
}

Verdict verdictOf(std::span<const double> baselineValues, std::span<const double> candidateValues,
                  const VerdictRules& rules) {
  Verdict verdict;
  if (baselineValues.empty() || candidateValues.empty()) return verdict;
  const double baselineMedian = medianOf(baselineValues);
  // Scores are speeds: a baseline of 0 (or less, in a hand-made report) has no ratio to it.
  if (!(baselineMedian > 0.0)) return verdict;
  verdict.ratio = medianOf(candidateValues) / baselineMedian;
  if (baselineValues.size() >= 2 && candidateValues.size() >= 2 && rules.resampleCount > 0) {
    SeededStream stream(rules.seed);
    Resampler baselineResampler(baselineValues);
    Resampler candidateResampler(candidateValues);
    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(rules.resampleCount));
    bool bounded = true;
    for (int round = 0; round < rules.resampleCount && bounded; ++round) {
      baselineResampler.draw(stream);
      candidateResampler.draw(stream);
      const double denominator = baselineResampler.drawnMedian();
      bounded = denominator > 0.0;  // a resample of zeros would give no finite ratio
      ratios.push_back(candidateResampler.drawnMedian() / denominator);
    }
    if (bounded) verdict.interval95 = centralNinetyFive(ratios);
  }
  if (isFasterBeyond(verdict, rules.thresholdFraction))
    verdict.word = VerdictWord::Faster;
  else if (isSlowerBeyond(verdict, rules.thresholdFraction))
    verdict.word = VerdictWord::Slower;
  else
    verdict.word = VerdictWord::Same;
  return verdict;
}

VerdictWord verdictWordOf(std::span<const double> baselineValues,
                          std::span<const double> candidateValues, const VerdictRules& rules) {
  if (baselineValues.empty() || candidateValues.empty()) return VerdictWord::NoVerdict;
  const double baselineMedian = medianOf(baselineValues);
  if (!(baselineMedian > 0.0)) return VerdictWord::NoVerdict;
  Verdict pointAlone;  // no interval: the threshold alone, which any interval can only narrow
  pointAlone.ratio = medianOf(candidateValues) / baselineMedian;
  if (!isFasterBeyond(pointAlone, rules.thresholdFraction) &&
      !isSlowerBeyond(pointAlone, rules.thresholdFraction))
    return VerdictWord::Same;
  return verdictOf(baselineValues, candidateValues, rules).word;
}

bool isSlowerBeyond(const Verdict& verdict, double fraction) {
  if (!verdict.ratio) return false;
  const bool confident = !verdict.interval95 || verdict.interval95->high < 1.0;
  return confident && *verdict.ratio < 1.0 - fraction;
}

bool isFasterBeyond(const Verdict& verdict, double fraction) {
  if (!verdict.ratio) return false;
  const bool confident = !verdict.interval95 || verdict.interval95->low > 1.0;
  return confident && *verdict.ratio > 1.0 + fraction;
}

}  // namespace keldoran
