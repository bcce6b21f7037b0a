#pragma once

#include "compare/CompareCommand.h"
#include "compare/CompareOutcome.h"
#include "history/HistoryPlace.h"

namespace keldoran {

// keldoran-compare --hosts: every host of the history with its number of runs and the instants of
// its first and last, a fleet at a glance.
CompareOutcome listHostsTask(const CompareCommand& command, const HistoryPlace& place);

}  // namespace keldoran
