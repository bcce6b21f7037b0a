#include "history/HistoryChanges.h"

#include <cctype>

#include "report/MeasuredFacets.h"

namespace keldoran {
namespace {

std::vector<CauseChange> causesAcross(const Report& before, const Report& after) {
  const std::vector<ReportFacet> earlier = reportFacetsOf(before);
  const std::vector<ReportFacet> later = reportFacetsOf(after);
  std::vector<CauseChange> causes;
  for (std::size_t index = 0; index < earlier.size(); ++index) {
    if (earlier[index].role != FacetRole::Cause) continue;
    if (!earlier[index].recorded || !later[index].recorded) continue;
    if (earlier[index].value == later[index].value) continue;
    causes.push_back({earlier[index].name, earlier[index].value, later[index].value});
  }
  return causes;
}

// keldoran's option for the run mode a report names: "-cpu"; empty for a full run.
std::string optionOf(const std::string& runMode) {
  for (const WorkloadNames& names : kWorkloadNames) {
    if (runMode != names.reportKey) continue;
    std::string option = "-";
    for (char c : names.optionWord)
      option += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return option;
  }
  return "";
}

std::optional<std::string> confirmationOf(const Report& before, const Report& after) {
  const std::string older = before.sourceRevision.value_or("");
  const std::string newer = after.sourceRevision.value_or("");
  if (older.empty() || newer.empty() || older == newer) return std::nullopt;
  std::string command = "keldoran-compare --run " + std::to_string(kConfirmationRounds) +
                        " ../keldoran-" + older + "/build/keldoran ../keldoran-" + newer +
                        "/build/keldoran";
  const std::string option = optionOf(after.runMode);
  if (!option.empty()) command += " " + option;
  return command;
}

}  // namespace

std::vector<SeriesFit> seriesFitsOf(std::span<const RecordedRun> runs,
                                    const ChangePointRules& rules) {
  std::vector<SeriesFit> fits;
  for (RunSeries& series : runSeriesOf(runs)) {
    const SeriesChanges found = changePointsOf(series.points, rules);
    SeriesFit fit{std::move(series), found.segments, {}, found.warnedRunsFitted};
    for (std::size_t index = 0; index < found.changes.size(); ++index) {
      const ChangePoint& change = found.changes[index];
      const std::vector<const RecordedRun*>& inSeries = fit.series.runs;
      HistoryChange named;
      named.score = fit.series.score;
      named.measurement = fit.series.measurement;
      named.change = change;
      named.lastBefore = inSeries[change.lastRunBefore];
      named.firstAfter = inSeries[change.firstRunAfter];
      named.earliestLastBefore = inSeries[change.earliestLastRunBefore];
      named.latestFirstAfter = inSeries[change.latestFirstRunAfter];
      named.runsBefore = found.segments[index].fittedRuns;
      named.runsAfter = found.segments[index + 1].fittedRuns;
      named.causes = causesAcross(named.earliestLastBefore->report, named.latestFirstAfter->report);
      named.confirmation =
          confirmationOf(named.earliestLastBefore->report, named.latestFirstAfter->report);
      fit.changes.push_back(std::move(named));
    }
    fits.push_back(std::move(fit));
  }
  return fits;
}

std::vector<HistoryChange> historyChangesOf(std::span<const RecordedRun> runs,
                                            const ChangePointRules& rules) {
  std::vector<HistoryChange> changes;
  for (SeriesFit& fit : seriesFitsOf(runs, rules))
    for (HistoryChange& change : fit.changes) changes.push_back(std::move(change));
  return changes;
}

}  // namespace keldoran
