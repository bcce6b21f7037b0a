/*
 * Turns the recorded runs into named level shifts. Each series from runSeriesOf is fitted by
 * changePointsOf, and each change between two neighbouring segments becomes a HistoryChange. That
 * change holds its runs, a kind judged from the work and wall-clock levels on either side, the
 * cause facets that differ, and a comparison command when the source revision changed. Series are
 * handled in order. A wall-clock change is dropped when an already fitted score series of the same
 * score and measurement shows an overlapping change, and historyChangesOf only flattens these
 * fits.
 */
#include "history/HistoryChanges.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "figures/Median.h"
#include "report/MeasuredFacets.h"

namespace keldoran {
namespace {

std::vector<CauseChange> causesAcross(const Report& before, const Report& after) {
  const std::vector<ReportFacet> earlier = reportFacetsOf(before);
  const std::vector<ReportFacet> later = reportFacetsOf(after);
  std::vector<CauseChange> causes;
  // Facets are paired by position, so both reports' facet lists must name the same facets in the
  // same order. A cause unrecorded in either run is not compared.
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
  // With revisions A and B, the command reads keldoran-compare --run 10
  // ../keldoran-A/build/keldoran ../keldoran-B/build/keldoran. When the run mode matches a
  // workload, its lowercased option is appended.
  std::string command = "keldoran-compare --run " + std::to_string(kConfirmationRounds) +
                        " ../keldoran-" + older + "/build/keldoran ../keldoran-" + newer +
                        "/build/keldoran";
  const std::string option = optionOf(after.runMode);
  if (!option.empty()) command += " " + option;
  return command;
}

// The median of one clock's figure over a segment's fitted runs that kept it; none when none did.
std::optional<double> clockLevelOf(const RunSeries& series, const SeriesSegment& segment,
                                   RepetitionClock clock, bool warnedRunsFitted) {
  std::vector<double> rates;
  // The segment's bounds are inclusive. A warned run counts only when warnedRunsFitted is set, and
  // a run whose report lacks this clock's rate is skipped.
  for (std::size_t run = segment.firstRun; run <= segment.lastRun; ++run) {
    if (series.points[run].warned && !warnedRunsFitted) continue;
    if (const auto rate = clockRateOf(series.runs[run]->report, series.score, clock))
      rates.push_back(*rate);
  }
  if (rates.empty()) return std::nullopt;
  return medianOf(rates);
}

// Whether the clock's level moved beyond the threshold from one segment to the next; none when a
// side kept no such clock.
std::optional<bool> movedOn(const RunSeries& series, const SeriesChanges& found, std::size_t change,
                            RepetitionClock clock, double threshold) {
  const auto earlier = clockLevelOf(series, found.segments[change], clock, found.warnedRunsFitted);
  const auto later =
      clockLevelOf(series, found.segments[change + 1], clock, found.warnedRunsFitted);
  if (!earlier || !later) return std::nullopt;
  // This is the relative move of the later level. 100 then 103 gives 0.03, beyond a 0.02
  // threshold, while 100 then 101.5 gives 0.015, which is not a move.
  return std::abs(*later / *earlier - 1.0) > threshold;
}

// What moved at the series' `change`, by the levels on either side of it on each clock.
ChangeKind kindAcross(const RunSeries& series, const SeriesChanges& found, std::size_t change,
                      double threshold) {
  const auto work = movedOn(series, found, change, kWorkClock, threshold);
  const auto wall = movedOn(series, found, change, kWallClock, threshold);
  // A side lacking either clock falls back to Measured. A work move wins even when the wall clock
  // moved too, and the wall clock moving alone means Waiting.
  if (!work || !wall) return ChangeKind::Measured;
  if (*work) return ChangeKind::Work;
  return *wall ? ChangeKind::Waiting : ChangeKind::Measured;
}

// Whether two changes could lie between the same runs or a run apart, by their instants.
bool overlaps(const HistoryChange& a, const HistoryChange& b) {
  const auto instant = [](const RecordedRun* run) { return run->report.utcSeconds; };
  // Each change spans from its earliest possible last run before to its latest possible first run
  // after. Two spans overlap when each starts no later than the other ends, with equal instants
  // counted.
  return instant(a.earliestLastBefore) <= instant(b.latestFirstAfter) &&
         instant(b.earliestLastBefore) <= instant(a.latestFirstAfter);
}

// A wall-clock shift that its score's series shows too is that change, named already.
bool shownByItsScore(const HistoryChange& wall, std::span<const SeriesFit> fitted) {
  // Only fits already pushed into `fits` are searched, so a score series hides a wall-clock change
  // only when runSeriesOf lists it earlier.
  return std::any_of(fitted.begin(), fitted.end(), [&](const SeriesFit& fit) {
    return std::any_of(fit.changes.begin(), fit.changes.end(), [&](const HistoryChange& scored) {
      return scored.figure == SeriesFigure::Score && scored.score == wall.score &&
             scored.measurement == wall.measurement && overlaps(scored, wall);
    });
  });
}

}  // namespace

std::vector<SeriesFit> seriesFitsOf(std::span<const RecordedRun> runs,
                                    const ChangePointRules& rules) {
  std::vector<SeriesFit> fits;
  for (RunSeries& series : runSeriesOf(runs)) {
    const SeriesChanges found = changePointsOf(series.points, rules);
    SeriesFit fit{std::move(series), found.segments, {}, found.warnedRunsFitted};
    // Change `index` lies between segments index and index + 1, so the segments must hold one more
    // entry than the changes.
    for (std::size_t index = 0; index < found.changes.size(); ++index) {
      const ChangePoint& change = found.changes[index];
      const std::vector<const RecordedRun*>& inSeries = fit.series.runs;
      HistoryChange named;
      named.score = fit.series.score;
      named.figure = fit.series.figure;
      named.kind = kindAcross(fit.series, found, index, rules.thresholdFraction);
      // A wall-clock series measures waiting, so a change there that the clock levels left as
      // Measured is named Waiting.
      if (named.figure == SeriesFigure::Wall && named.kind == ChangeKind::Measured)
        named.kind = ChangeKind::Waiting;
      named.measurement = fit.series.measurement;
      named.change = change;
      // Change indices count within the series and are mapped through its run list. The resulting
      // pointers point into `runs`, which must outlive the returned fits.
      named.lastBefore = inSeries[change.lastRunBefore];
      named.firstAfter = inSeries[change.firstRunAfter];
      named.earliestLastBefore = inSeries[change.earliestLastRunBefore];
      named.latestFirstAfter = inSeries[change.latestFirstRunAfter];
      named.runsBefore = found.segments[index].fittedRuns;
      named.runsAfter = found.segments[index + 1].fittedRuns;
      // Causes and the confirming command are both taken across the widest span, from the earliest
      // possible last run before to the latest possible first run after.
      named.causes = causesAcross(named.earliestLastBefore->report, named.latestFirstAfter->report);
      named.confirmation =
          confirmationOf(named.earliestLastBefore->report, named.latestFirstAfter->report);
      // A dropped wall-clock change never enters this fit, so later searches of `fits` cannot
      // match against it either.
      if (named.figure == SeriesFigure::Wall && shownByItsScore(named, fits)) continue;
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
