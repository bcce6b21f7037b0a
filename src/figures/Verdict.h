#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace keldoran {

// What one score of a report says against the baseline's.
enum class VerdictWord { Faster, Slower, Same, NoVerdict };

const char* verdictWordText(VerdictWord word);

struct RatioInterval {
  double low = 0.0;
  double high = 0.0;
};

struct Verdict {
  std::optional<double> ratio;  // candidate median over baseline median; none when the latter is 0
  std::optional<RatioInterval> interval95;  // none with fewer than two values on either side
  VerdictWord word = VerdictWord::NoVerdict;
};

// How sure a difference must be: larger than the threshold, and outside the interval of 1.
struct VerdictRules {
  double thresholdFraction = 0.02;
  int resampleCount = 2000;
  std::uint64_t seed = 0x6b656c646f72616eULL;  // fixed, so the same reports give the same interval
};

// The ratio of the candidate's median to the baseline's, with a bootstrap 95 % interval over the
// values (one value per run today; finer samples fit the same spans) and the word it earns.
Verdict verdictOf(std::span<const double> baselineValues, std::span<const double> candidateValues,
                  const VerdictRules& rules);

// The word alone, always verdictOf's: a ratio within the threshold is `same` whatever its
// interval, so only a larger change pays for the bootstrap (a listing of many runs needs no more).
VerdictWord verdictWordOf(std::span<const double> baselineValues,
                          std::span<const double> candidateValues, const VerdictRules& rules);

// The bootstrap 95 % interval of the median of `values`; none with fewer than two values.
std::optional<RatioInterval> medianInterval95(std::span<const double> values,
                                              const VerdictRules& rules);

// Whether `verdict` is slower than its baseline by more than `fraction`, with confidence.
bool isSlowerBeyond(const Verdict& verdict, double fraction);
bool isFasterBeyond(const Verdict& verdict, double fraction);

}  // namespace keldoran
