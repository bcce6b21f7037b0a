#pragma once

#include <string>

#include "compare/ChangesListing.h"

namespace keldoran {

// Each change in a few lines that fit 80 columns: the score and its series, the ratio and its
// interval with the chance it holds, the runs on either side (and the range when it is not
// sharp), every candidate cause that differs, and the command that would confirm a change of
// revision on a line of its own, whole.
std::string changesTable(const ChangesListing& listing);

// One row per change; its causes joined by "; ".
std::string changesCsv(const ChangesListing& listing);

// A Markdown table for a comment, the confirming commands under it.
std::string changesMarkdown(const ChangesListing& listing);

// Every change with its figures at full precision.
std::string changesJson(const ChangesListing& listing);

}  // namespace keldoran
