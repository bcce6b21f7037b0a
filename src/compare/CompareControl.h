#pragma once

#include "base/Environment.h"
#include "compare/CompareCommand.h"
#include "compare/CompareOutcome.h"
#include "compare/RoundsTask.h"

namespace keldoran {

// The one task the command asks for, carried out with the history KELDORAN_HISTORY names: what it
// has to say and how the program ends. Nothing is printed here.
CompareOutcome runCompareCommand(const CompareCommand& command,
                                 const EnvironmentLookup& environment,
                                 const ProgressLine& progress);

}  // namespace keldoran
