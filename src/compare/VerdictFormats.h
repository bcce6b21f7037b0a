#pragma once

#include <span>
#include <string>
#include <vector>

#include "compare/Comparison.h"

namespace keldoran {

// The verdicts as a table that fits 80 columns for up to four reports (names are cut to their
// end), then one line per difference in what was measured, then each warned report's warnings.
std::string verdictTable(const Comparison& comparison, std::span<const std::string> differences);

// The side-by-side CSV, then rows of each score's ratio, interval and verdict, then a row of each
// report's warnings joined by "; ".
std::string verdictCsv(const Comparison& comparison);

// A Markdown table for a pull-request comment, with the differences and the warnings as lists.
std::string verdictMarkdown(const Comparison& comparison, std::span<const std::string> differences);

// What the table's verdict column says of one report's score: "faster", "slower (work)", "same",
// or "-" where it gives no verdict.
std::string verdictCellText(const ScoreVerdict& figure);

// The lines under the table after its rule: why a ratio has no interval, what the intervals hold
// when less than 95 %, and how the verdicts were reached.
std::vector<std::string> verdictNotes(const Comparison& comparison);

// Every figure, interval and verdict for other programs.
std::string verdictJson(const Comparison& comparison, std::span<const std::string> differences);

}  // namespace keldoran
