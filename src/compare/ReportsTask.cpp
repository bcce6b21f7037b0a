#include "compare/ReportsTask.h"

#include <algorithm>
#include <string>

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

// This machine's runs made before every report compared, for its drift between sessions; the
// reports themselves, recorded as they were made, never count. A history that cannot be read
// leaves the drift unknown, and the line says why.
std::vector<RecordedRun> driftRunsOf(const DriftHistory& history,
                                     const std::vector<NamedReport>& reports,
                                     CompareOutcome& outcome) {
  const auto* place = std::get_if<HistoryPlace>(&history);
  if (place == nullptr) {
    outcome.complain("drift unknown: " + std::get<std::string>(history));
    return {};
  }
  if (place->choice == HistoryChoice::Nowhere) {
    outcome.complain("drift unknown: " + place->nowhere);
    return {};
  }
  auto found = earlierRunsIn(*place, thisHostName());
  if (auto* reason = std::get_if<std::string>(&found)) {
    outcome.complain("drift unknown: " + *reason);
    return {};
  }
  std::optional<std::int64_t> earliest;
  for (const NamedReport& named : reports)
    if (named.report.utcSeconds && (!earliest || *named.report.utcSeconds < *earliest))
      earliest = named.report.utcSeconds;
  std::vector<RecordedRun> runs = std::move(std::get<std::vector<RecordedRun>>(found));
  std::erase_if(runs, [&](const RecordedRun& run) {
    const bool compared = std::any_of(reports.begin(), reports.end(), [&](const NamedReport& named) {
      return named.report == run.report;
    });
    return compared || (earliest && (!run.report.utcSeconds || *run.report.utcSeconds >= *earliest));
  });
  return runs;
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
  if (!interleaved && reports.size() > 1) {
    if (command.driftPercent)
      judgeWithinDrift(comparison,
                       DriftAllowance{kDriftPairsFor95, 1.0 + *command.driftPercent / 100.0},
                       command.rules);
    else
      judgeWithinDrift(comparison, reports.front().report, driftRunsOf(history, reports, outcome),
                       command.rules);
  }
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
