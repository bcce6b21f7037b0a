/*
 * Gives verdicts on two independent sets of runs. verdictOf divides the medians and tests that
 * ratio, with its interval, against the rule's threshold. The is… helpers test a verdict against a
 * fraction, and gateFindingOf turns a verdict into a three-way finding.
 */
#include "figures/Verdict.h"

#include "figures/Median.h"
#include "figures/MedianInterval.h"

namespace keldoran {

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
  // Reached only by a value outside the four named words.
  return "-";
}

Verdict verdictOf(std::span<const double> baselineValues, std::span<const double> candidateValues,
                  const VerdictRules& rules, double confidence) {
  Verdict verdict;
  if (baselineValues.empty() || candidateValues.empty()) return verdict;
  const double baselineMedian = medianOf(baselineValues);
  // Scores are speeds: a baseline of 0 (or less, in a hand-made report) has no ratio to it.
  if (!(baselineMedian > 0.0)) return verdict;
  verdict.ratio = medianOf(candidateValues) / baselineMedian;
  // The interval may be absent, with fewer than two runs a side or a baseline interval reaching 0;
  // the helpers then judge by the ratio alone.
  verdict.interval95 = ratioIntervalOf(baselineValues, candidateValues, confidence);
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
  // With an interval, the whole interval must also lie below 1: ratio 0.90, threshold 0.05,
  // interval top 1.02 is not slower, and verdictOf calls it Same.
  const bool confident = !verdict.interval95 || verdict.interval95->high < 1.0;
  return confident && *verdict.ratio < 1.0 - fraction;
}

bool isFasterBeyond(const Verdict& verdict, double fraction) {
  if (!verdict.ratio) return false;
  const bool confident = !verdict.interval95 || verdict.interval95->low > 1.0;
  return confident && *verdict.ratio > 1.0 + fraction;
}

bool isSurelySlowerBy(const Verdict& verdict, double fraction, double confidence) {
  // This is stricter than isSlowerBeyond: the interval's top, not the median, must fall below 1 −
  // fraction, with enough coverage. At a fraction of 0.05 a top of 0.94 passes and one of 0.96
  // does not.
  return verdict.word != VerdictWord::NoVerdict && verdict.interval95 &&
         verdict.interval95->coverage >= confidence && verdict.interval95->high < 1.0 - fraction;
}

GateFinding gateFindingOf(const Verdict& verdict, double fraction, double confidence) {
  if (isSurelySlowerBy(verdict, fraction, confidence)) return GateFinding::SurelySlower;
  const bool judged = verdict.word != VerdictWord::NoVerdict && verdict.interval95 &&
                      verdict.interval95->coverage >= confidence;
  // A judged interval whose low end is at or above 1 − fraction rules out the slowdown; one that
  // straddles that line stays Unjudged.
  if (judged && verdict.interval95->low >= 1.0 - fraction) return GateFinding::NotSlower;
  return GateFinding::Unjudged;
}

}  // namespace keldoran
