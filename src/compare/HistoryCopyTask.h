#pragma once

#include "compare/CompareCommand.h"
#include "compare/CompareOutcome.h"
#include "history/HistoryPlace.h"

namespace keldoran {

// keldoran-compare --import-history FILE: a machine's SQLite history copied into the history (a
// fleet's server), each run and comparison once however often it is copied.
CompareOutcome copyHistoryTask(const CompareCommand& command, const HistoryPlace& place);

}  // namespace keldoran
