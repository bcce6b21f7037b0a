#pragma once

#include <string>

#include "compare/Comparison.h"

namespace keldoran {

// A self-contained SVG picture: each score's median of every report relative to the baseline's,
// side by side, with the 95% interval of each median as an error bar.
std::string verdictSvg(const Comparison& comparison);

}  // namespace keldoran
