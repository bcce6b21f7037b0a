#pragma once

#include <string>

#include "compare/Comparison.h"

namespace keldoran {

// A self-contained SVG picture of what the table says: each score's median of every report relative
// to the baseline's, side by side, each ratio's interval the table gives as an error bar, the
// table's verdict over each bar ("no verdict" with why, in short), its notes under the legend, and
// in the title what the intervals hold when that is less than 95 %.
std::string verdictSvg(const Comparison& comparison);

}  // namespace keldoran
