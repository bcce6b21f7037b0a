#pragma once

#include <string>

#include "compare/ChangesListing.h"

namespace keldoran {

// Said under changes when some were named by what moved.
inline constexpr const char* kChangeKindsSentence =
    "Where the runs timed both clocks a change says what moved: the work (processor time), or the "
    "waiting alone (the monotonic clock moved, the work did not); a shift the score's clock cannot "
    "see is found on the wall clock.";

// "work", "waiting", or empty when the runs kept one clock and cannot tell.
std::string changeKindName(ChangeKind kind);

// The direction and what moved: "slower in the waiting (wall clock), the work unchanged".
std::string changeMovementText(double ratio, ChangeKind kind, SeriesFigure figure);

// "2026-12-13 20:43:07": a run's instant in UTC, to the second; a run without one, its report's
// text.
std::string changeRunTimeText(const RecordedRun& run);

// "95%: 0.885-0.912": a change's interval, by the chance it truly holds; "no interval".
std::string changeIntervalText(const HistoryChange& change);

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
