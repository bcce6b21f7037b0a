#pragma once

#include <string>

#include "compare/HistoryListing.h"

namespace keldoran {

// The listing as a table that fits 80 columns for scores below ten million: the setups named once
// above it, each run's setup, its time in UTC and each score with its verdict.
std::string listingTable(const HistoryListing& listing);

// One row per run: its dateTime, setup and each score (whole) with its verdict.
std::string listingCsv(const HistoryListing& listing);

// A Markdown table with the setups listed above it.
std::string listingMarkdown(const HistoryListing& listing);

// Every run, setup, median and verdict for other programs; medians at full precision.
std::string listingJson(const HistoryListing& listing);

}  // namespace keldoran
