#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "compare/CompareCommand.h"
#include "compare/CompareOutcome.h"
#include "history/HistoryPlace.h"
#include "history/RunHistory.h"

namespace keldoran {

// keldoran-compare --history: the runs and comparisons of one host, listed in the chosen form,
// with a trend picture when asked; with --changes, where each series of its runs shifted level.
CompareOutcome listHistoryTask(const CompareCommand& command, const HistoryPlace& place);

// keldoran-compare --import REPORT...: the reports recorded in the history, each once.
CompareOutcome importReportsTask(const CompareCommand& command, const HistoryPlace& place);

// The history where KELDORAN_HISTORY places it, opened for a task; none, with why said and status
// 1, when it is off, has no place or cannot be opened.
std::optional<RunHistory> openHistory(const HistoryPlace& place, HistoryAccess access,
                                      CompareOutcome& outcome);

// The newest `last` of the runs and comparisons together, each list oldest first; a run without an
// instant counts as the oldest.
void keepNewest(std::vector<RecordedRun>& runs, std::vector<HistoryComparison>& comparisons,
                std::size_t last);

}  // namespace keldoran
