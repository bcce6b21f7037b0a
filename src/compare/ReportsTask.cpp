#include "compare/ReportsTask.h"

#include <algorithm>
#include <string>

#include "compare/ChangesBetweenReports.h"
#include "compare/EarlierRuns.h"
#include "compare/LikeWithLike.h"
#include "compare/ReportInputs.h"
#include "compare/SessionDrift.h"
#include "compare/SlowdownGate.h"
#include "compare/SvgChart.h"
#include "compare/VerdictFormats.h"

namespace keldoran {
namespace {

std::string verdictText(CompareFormat format, const Comparison& comparison,
                        const std::vector<std::string>& differences) {
  switch (format) {
    case CompareFormat::Table:
      return verdictTable(comparison, differences);
    case CompareFormat::Csv:
      return verdictCsv(comparison);
    case CompareFormat::Markdown:
      return verdictMarkdown(comparison, differences);
    case CompareFormat::Json:
      return verdictJson(comparison, differences);
  }
  return {};
}

// --strict: the lines refusing a verdict from reports that measured differently or carry warnings
// (each report's, or each side's over its rounds), and the status; none when nothing stands
// against.
std::optional<CompareExitStatus> strictRefusal(const Comparison& comparison,
                                               const std::vector<std::string>& differences,
                                               CompareOutcome& outcome) {
  for (const std::string& difference : differences)
    outcome.complain("not like with like: " + difference);
  bool warned = false;
  for (const ReportVerdicts& report : comparison.reports) {
    for (const std::string& warning : report.shown.warnings) {
      outcome.complain(report.shown.name + " warned: " + warning);
      warned = true;
    }
  }
  if (warned) outcome.complain("--strict: no verdict from warned reports");
  if (!differences.empty()) return CompareExitStatus::BadInput;
  if (warned) return CompareExitStatus::Warned;
  return std::nullopt;
}

// This machine's runs in the history, the newest that the drift is learned from; why, when the
// history cannot be read.
std::variant<std::vector<RecordedRun>, std::string> hostRunsIn(const DriftHistory& history) {
  const auto* place = std::get_if<HistoryPlace>(&history);
  if (place == nullptr) return std::get<std::string>(history);
  if (place->choice == HistoryChoice::Nowhere) return place->nowhere;
  return earlierRunsIn(*place, thisHostName());
}

// The runs made before every report compared, for this machine's drift between sessions; the
// reports themselves, recorded as they were made, never count.
std::vector<RecordedRun> runsBeforeReports(std::vector<RecordedRun> runs,
                                           const std::vector<NamedReport>& reports) {
  std::optional<std::int64_t> earliest;
  for (const NamedReport& named : reports)
    if (named.report.utcSeconds && (!earliest || *named.report.utcSeconds < *earliest))
      earliest = named.report.utcSeconds;
  std::erase_if(runs, [&](const RecordedRun& run) {
    const bool compared = std::any_of(reports.begin(), reports.end(), [&](const NamedReport& named) {
      return named.report == run.report;
    });
    return compared || (earliest && (!run.report.utcSeconds || *run.report.utcSeconds >= *earliest));
  });
  return runs;
}

// Reports made apart: each verdict within this machine's drift, given or learned from the runs
// before them (a history that cannot be read leaves it unknown, and a line says why), and the
// changes in level the history places between them.
void judgeApart(const CompareCommand& command, const std::vector<NamedReport>& reports,
                const DriftHistory& history, Comparison& comparison, CompareOutcome& outcome) {
  const auto found = hostRunsIn(history);
  const auto* runs = std::get_if<std::vector<RecordedRun>>(&found);
  if (command.driftPercent) {
    judgeWithinDrift(comparison,
                     DriftAllowance{kDriftPairsForEachClock, 1.0 + *command.driftPercent / 100.0},
                     command.rules);
  } else {
    if (runs == nullptr) outcome.complain("drift unknown: " + std::get<std::string>(found));
    judgeWithinDrift(comparison, reports.front().report,
                     runs ? runsBeforeReports(*runs, reports) : std::vector<RecordedRun>{},
                     command.rules);
  }
  if (runs != nullptr)
    comparison.levelChanges =
        levelChangesBetween(*runs, reports, ChangePointRules{command.rules.thresholdFraction});
}

}  // namespace

void judgeReports(const CompareCommand& command, const std::vector<NamedReport>& reports,
                  std::optional<Comparison> interleaved, const DriftHistory& history,
                  CompareOutcome& outcome) {
  const std::vector<std::string> differences = measuredDifferences(reports);
  Comparison comparison =
      interleaved ? std::move(*interleaved) : compareAgainstFirst(reports, command.rules);
  if (command.strict) {
    if (const auto refused = strictRefusal(comparison, differences, outcome)) {
      outcome.status = *refused;
      return;
    }
  }
  if (!interleaved && reports.size() > 1)
    judgeApart(command, reports, history, comparison, outcome);
  outcome.print(verdictText(command.format, comparison, differences));
  if (!command.svgPath.empty()) writePicture(command.svgPath, verdictSvg(comparison), outcome);
  if (!command.failIfSlowerPercent) return;
  const GateOutcome gate =
      gateOnSlowdowns(comparison, *command.failIfSlowerPercent, command.gatedScores);
  for (const std::string& line : gate.lines) outcome.complain(line);
  if (outcome.status == CompareExitStatus::Compared) outcome.status = gate.status;
}

CompareOutcome compareReportFiles(const CompareCommand& command, const DriftHistory& history) {
  CompareOutcome outcome;
  const auto reports = readReports(command.files, outcome);
  if (reports)
    for (const std::string& line : repeatedReportLines(command.files)) outcome.complain(line);
  if (reports) judgeReports(command, *reports, std::nullopt, history, outcome);
  return outcome;
}

}  // namespace keldoran
