#pragma once

#include <span>
#include <string>

#include "compare/Comparison.h"

namespace keldoran {

// A self-contained SVG picture of a history: one panel per score on a readable axis, its median
// over the runs (oldest on the left) with the 95% interval of each run's median as an error bar
// where the run has several values, one line per setup (runs that measured alike) named in a
// legend, and the baseline's median as a dashed line when one is given.
std::string trendSvg(std::span<const NamedReport> runs, const NamedReport* baseline);

}  // namespace keldoran
