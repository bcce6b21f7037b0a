#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "compare/CompareCommand.h"
#include "compare/CompareOutcome.h"
#include "compare/Comparison.h"
#include "history/HistoryPlace.h"

namespace keldoran {

// Where the drift of reports made apart is learned, as KELDORAN_HISTORY says; a refused setting
// leaves the drift unknown.
using DriftHistory = std::variant<HistoryPlace, std::string>;

// keldoran-compare REPORT...: the reports read and judged against the first.
CompareOutcome compareReportFiles(const CompareCommand& command, const DriftHistory& history);

// The reports judged against the first, or the rounds' own comparison given; reports made apart
// are judged within this machine's drift. Said into `outcome`, whose status it may raise.
void judgeReports(const CompareCommand& command, const std::vector<NamedReport>& reports,
                  std::optional<Comparison> interleaved, const DriftHistory& history,
                  CompareOutcome& outcome);

}  // namespace keldoran
