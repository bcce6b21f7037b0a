#pragma once

#include <span>
#include <string>
#include <vector>

#include "compare/Comparison.h"
#include "figures/ChangePoints.h"
#include "history/RunHistory.h"

namespace keldoran {

// Each change in level of the baseline's series that the history's runs place between the
// baseline and a report measured like it, one line each: "a change in level lies between these
// reports: <last run before> to <first run after> UTC, <score> ratio …, causes: kernel a → b".
std::vector<std::string> levelChangesBetween(std::span<const RecordedRun> runs,
                                             std::span<const NamedReport> reports,
                                             const ChangePointRules& rules);

}  // namespace keldoran
