#pragma once

#include <optional>
#include <span>

#include "figures/RatioInterval.h"

namespace keldoran {

// What one score of a report says against the baseline's.
enum class VerdictWord { Faster, Slower, Same, NoVerdict };

const char* verdictWordText(VerdictWord word);

struct Verdict {
  std::optional<double> ratio;  // candidate median over baseline median; none when the latter is 0
  std::optional<RatioInterval> interval95;  // none with fewer than two values on either side
  VerdictWord word = VerdictWord::NoVerdict;
};

// How sure a difference must be: larger than the threshold, and outside the interval of 1.
struct VerdictRules {
  double thresholdFraction = 0.02;
};

// The ratio of the candidate's median to the baseline's, its 95 % interval (ratioIntervalOf) over
// the values (one value per run today; finer samples fit the same spans) and the word it earns.
Verdict verdictOf(std::span<const double> baselineValues, std::span<const double> candidateValues,
                  const VerdictRules& rules, double confidence = kIntervalConfidence);

// Whether `verdict` is slower than its baseline by more than `fraction`, with confidence.
bool isSlowerBeyond(const Verdict& verdict, double fraction);
bool isFasterBeyond(const Verdict& verdict, double fraction);

// The gate's rule: a verdict was reached, and the whole 95 % interval of the ratio lies below
// 1 - `fraction`, so the candidate is slower by more than `fraction` with 95 % confidence.
bool isSurelySlowerBy(const Verdict& verdict, double fraction,
                      double confidence = kIntervalConfidence);

// What the gate finds in one verdict: surely slower by more than its limit, surely not (the whole
// 95 % interval at or above 1 - `fraction`), or nothing it may judge: no verdict, no interval, an
// interval below 95 % (or the `confidence` its clock must hold), or one reaching both sides of the
// limit.
enum class GateFinding { SurelySlower, NotSlower, Unjudged };
GateFinding gateFindingOf(const Verdict& verdict, double fraction,
                          double confidence = kIntervalConfidence);

}  // namespace keldoran
