/*
 * Combines the three scores into the overall score, weighting the processor one and a half times.
 */
#include "results/OverallScore.h"

#include <cmath>

namespace keldoran {

float overallScore(const Scores& scores) {
  const double sum = (static_cast<double>(scores.video) + static_cast<double>(scores.disk)) +
                     static_cast<double>(scores.cpu) * 1.5;
  // The divisor is the float nearest 2.7, widened to double.
  const float quotient = static_cast<float>(sum / static_cast<double>(2.7f));
  return std::floor(quotient);
}

}  // namespace keldoran
