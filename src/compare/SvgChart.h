#pragma once

#include <string>

#include "compare/Comparison.h"

namespace keldoran {

// A self-contained SVG picture: each score's median of every report relative to the baseline's,
// side by side, with the 95% interval of each ratio (the table's) as an error bar, and the
// baseline's with its own median's.
std::string verdictSvg(const Comparison& comparison);

}  // namespace keldoran
