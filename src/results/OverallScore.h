#pragma once

#include "results/Scores.h"

namespace keldoran {

// floor(((video + disk) + cpu × 1.5) ÷ 2.7), the quotient rounded to single precision first.
float overallScore(const Scores& scores);

}  // namespace keldoran
