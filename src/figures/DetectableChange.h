#pragma once

#include <algorithm>
#include <optional>

#include "figures/Verdict.h"

namespace keldoran {

// The smallest change this comparison could have called faster or slower: the threshold, or the
// distance from the ratio to the far end of its interval where that is larger; none without one.
inline std::optional<double> smallestDetectableChange(const Verdict& verdict,
                                                      double thresholdFraction) {
  if (!verdict.ratio || !verdict.interval95 || !(*verdict.ratio > 0.0)) return std::nullopt;
  const double above = verdict.interval95->high / *verdict.ratio - 1.0;
  const double below = 1.0 - verdict.interval95->low / *verdict.ratio;
  return std::max({thresholdFraction, above, below});
}

}  // namespace keldoran
