/*
 * Builds the one HistoryListing that every form of the listing renders. It sorts the runs, and an
 * optional baseline, into setups, and learns each setup's drift for each score from that setup's
 * runs. Each run is set against the baseline when it shares the baseline's setup, or else against
 * the previous run of its own setup. Each judged row is judged as two reports made apart: on both
 * clocks when both runs kept them, within its setup's drift, and that drift is noted on the
 * listing. Comparisons made in rounds join the runs as entries, and all entries are ordered by
 * their instants.
 */
#include "compare/HistoryListing.h"

#include <algorithm>

#include "compare/LikeWithLike.h"
#include "compare/ReportWarnings.h"
#include "compare/RunSetups.h"
#include "figures/Median.h"
#include "figures/Statistics.h"
#include "history/RunSeries.h"
#include "report/ClockTimes.h"

namespace keldoran {

namespace {

// A setup's drifts of one score: of its score as measured, and of its rate on each clock.
struct ScoreDrifts {
  // The drift of the runs' median scores; `work` and `wall` are the drifts of their rates on each
  // clock.
  std::optional<DriftAllowance> score;
  std::optional<DriftAllowance> work;
  std::optional<DriftAllowance> wall;
};
using SetupDrifts = std::vector<std::array<ScoreDrifts, kScoreKindCount>>;

// Each setup's drifts of each score, from its listed runs in time order within their levels: a
// row is two reports made apart, judged as such.
SetupDrifts setupDriftsOf(std::span<const NamedReport> runs, const RunSetups& setups) {
  // One entry per described setup. The baseline sits in `setups` but not in `runs`, so its values
  // never feed a drift.
  SetupDrifts drifts(setups.described.size());
  for (std::size_t setup = 0; setup < drifts.size(); ++setup)
    for (const ScoreKind score : kScoreKinds) {
      // A run adds at most one value to each list, so a run that kept one clock feeds only that
      // clock's drift.
      std::vector<double> medians, work, wall;
      for (std::size_t index = 0; index < runs.size(); ++index) {
        if (setups.ofRun[index] != setup) continue;
        const Report& report = runs[index].report;
        if (const auto values = scoreValuesOf(report, score); values && !values->empty())
          medians.push_back(medianOf(*values));
        if (const auto rate = clockRateOf(report, score, kWorkClock)) work.push_back(*rate);
        if (const auto rate = clockRateOf(report, score, kWallClock)) wall.push_back(*rate);
      }
      drifts[setup][indexOf(score)] = {driftAllowanceWithinLevelsOf(medians, {}),
                                       driftAllowanceWithinLevelsOf(work, {}),
                                       driftAllowanceWithinLevelsOf(wall, {})};
    }
  return drifts;
}

// What the drift a row was judged within says of the listing: the fewest pairs when too few.
void noteDrift(HistoryListing& listing, const std::optional<DriftAllowance>& drift,
               double confidence) {
  // Any judged row sets this, even one whose drift is missing.
  listing.anyRowJudged = true;
  // Taking the largest need means a listing that mixes one-clock and two-clock rows reports the
  // stricter need.
  listing.driftPairsNeeded = std::max(listing.driftPairsNeeded, driftPairsFor(confidence));
  const int pairs = drift ? drift->pairs : 0;
  // A missing drift counts as zero pairs and only lowers driftPairsKnown; largestDrift grows only
  // from drifts resting on enough pairs.
  if (pairs < driftPairsFor(confidence))
    listing.driftPairsKnown = std::min(listing.driftPairsKnown, pairs);
  else
    listing.largestDrift = std::max(listing.largestDrift, drift->factor);
}

// A row's word against the run it is set against, as reports made apart are judged: on both
// clocks, each within its own drift, where both runs kept them; else on the score alone.
VerdictWord rowWordOf(HistoryListing& listing, const Report& earlier, const Report& later,
                      ScoreKind score, const ScoreDrifts& drifts, const Verdict& withinReports,
                      const VerdictRules& rules) {
  // When both runs kept both clocks, each clock is judged within its own drift at each clock's
  // confidence and the two are combined. Otherwise the verdict on the score values is judged
  // within the score's drift.
  if (const auto clocks = apartClockVerdictsOf(earlier, later, score, rules)) {
    const auto within = [&](const Verdict& verdict, const std::optional<DriftAllowance>& drift) {
      noteDrift(listing, drift, kEachClockConfidence);
      return apartVerdictOf(verdict, drift, rules, kEachClockConfidence);
    };
    return combinedVerdictOf(clockVerdictsOf(within(clocks->work, drifts.work),
                                             within(clocks->wall, drifts.wall), rules))
        .word;
  }
  noteDrift(listing, drifts.score, kIntervalConfidence);
  return apartVerdictOf(withinReports, drifts.score, rules).word;
}

ListedComparison listedComparisonOf(const HistoryComparison& comparison, std::size_t number) {
  ListedComparison listed;
  // The caller numbers comparisons from 1 in the order listed.
  listed.name = std::to_string(number);
  listed.utcSeconds = comparison.utcSeconds;
  listed.rounds = comparison.rounds;
  listed.option = comparison.option;
  listed.baselineProgram = comparison.baselineProgram;
  listed.candidateProgram = comparison.candidateProgram;
  // For example, 1 round with no option gives "1 round of the full run, BASE against CANDIDATE".
  listed.description = std::to_string(comparison.rounds) +
                       (comparison.rounds == 1 ? " round of " : " rounds of ") +
                       (comparison.option.empty() ? "the full run" : comparison.option) + ", " +
                       comparison.baselineProgram + " against " + comparison.candidateProgram;
  // The arrays must have the same length for the copy to keep each score in its ScoreKind slot.
  static_assert(kScoreKinds.size() == std::tuple_size_v<decltype(comparison.scores)>);
  listed.scores = comparison.scores;  // both by the workloads, then the overall
  // gatheredWarnings takes pointers, so the rounds' reports are pointed at, not copied.
  const auto gathered = [](const std::vector<Report>& rounds) {
    std::vector<const Report*> reports;
    for (const Report& report : rounds) reports.push_back(&report);
    return gatheredWarnings(reports, "rounds");
  };
  listed.baselineWarnings = gathered(comparison.baseline);
  listed.candidateWarnings = gathered(comparison.candidate);
  return listed;
}

}  // namespace

std::vector<ListedChange> listedChangesOf(std::span<const SeriesFit> fits,
                                          std::span<const RecordedRun> listed) {
  std::vector<ListedChange> shifts;
  for (const SeriesFit& fit : fits)
    for (const HistoryChange& change : fit.changes)
      shifts.push_back({change.score, change.kind, change.figure, change.change.ratio,
                        static_cast<std::size_t>(change.lastBefore - listed.data()),
                        static_cast<std::size_t>(change.firstAfter - listed.data())});
  // The stable sort keeps changes that share a first run after them in the order the fits gave.
  std::stable_sort(shifts.begin(), shifts.end(), [](const ListedChange& a, const ListedChange& b) {
    return a.firstRunAfter < b.firstRunAfter;
  });
  return shifts;
}

HistoryListing historyListingOf(const ListingSource& source, std::span<const NamedReport> runs,
                                const NamedReport* baseline, const VerdictRules& rules,
                                std::span<const HistoryComparison> comparisons) {
  HistoryListing listing;
  listing.source = source;
  listing.thresholdFraction = rules.thresholdFraction;
  std::vector<const Report*> reports;
  for (const NamedReport& run : runs) reports.push_back(&run.report);
  // The baseline goes last, so its setup is the last entry of setups.ofRun.
  if (baseline != nullptr) reports.push_back(&baseline->report);
  const RunSetups setups = runSetupsOf(reports);
  const SetupDrifts drifts = setupDriftsOf(runs, setups);
  const std::vector<std::string> descriptions = setupDescriptions(setups);
  for (std::size_t setup = 0; setup < setups.described.size(); ++setup) {
    ListedSetup listed{setupName(setup), descriptions[setup], {}};
    for (const MeasuredFacet& facet : measuredFacetsOf(*setups.described[setup]))
      if (facet.recorded) listed.facets.emplace_back(facet.name, facet.value);
    listing.setups.push_back(std::move(listed));
  }
  if (baseline != nullptr) {
    listing.baselineName = baseline->name;
    listing.baselineSetup = setups.ofRun.back();
  }

  for (std::size_t index = 0; index < runs.size(); ++index) {
    const Report& report = runs[index].report;
    ListedRun listed{
        report.dateTime, report.utcSeconds, setups.ofRun[index], {}, warningsOf(report)};
    // Only a run of the same setup is set against it: the baseline, else the one before it.
    const Report* against = nullptr;
    // With a baseline, a run of another setup is set against nothing, not even an earlier run of
    // its own setup.
    if (baseline != nullptr) {
      if (listing.baselineSetup == listed.setup) against = &baseline->report;
    } else {
      // `before-- > 0` walks from index − 1 down to 0 without unsigned wraparound. The first run
      // of a setup finds nothing and gets no verdict.
      for (std::size_t before = index; before-- > 0;) {
        if (setups.ofRun[before] != listed.setup) continue;
        against = &runs[before].report;
        break;
      }
    }
    for (const ScoreKind score : kScoreKinds) {
      const auto values = scoreValuesOf(report, score);
      // A score the run lacks leaves its slot empty and does not mark the score as shown.
      if (!values || values->empty()) continue;
      ListedScore entry{statisticsOf(*values).median, std::nullopt, VerdictWord::NoVerdict,
                        std::nullopt};
      if (values->size() > 1) entry.interval95 = medianIntervalOf(*values);
      const auto work = runTimesOf(report, score, kWorkClock);
      const auto wall = runTimesOf(report, score, kWallClock);
      // Clock times are listed only when both clocks were kept, so a row never shows one without
      // the other.
      if (work && wall) {
        entry.workSeconds = medianOf(*work);
        entry.wallSeconds = medianOf(*wall);
      }
      const auto earlier = against ? scoreValuesOf(*against, score) : std::nullopt;
      // The earlier run must also hold this score. The ratio comes from the verdict on both runs'
      // values, and the word from judging them as reports made apart.
      if (earlier && !earlier->empty()) {
        const Verdict verdict = verdictOf(*earlier, *values, rules);
        entry.ratio = verdict.ratio;
        entry.word = rowWordOf(listing, *against, report, score,
                               drifts[listed.setup][indexOf(score)], verdict, rules);
      }
      listed.scores[indexOf(score)] = entry;
      // A score is marked shown even when the run holding it was not judged.
      listing.scoreShown[indexOf(score)] = true;
    }
    listing.runs.push_back(std::move(listed));
    listing.entries.push_back({EntryKind::Run, index});
  }
  std::vector<const Report*> listed;
  for (const NamedReport& run : runs) listed.push_back(&run.report);
  // Only the listed runs' warnings are gathered, not the baseline's.
  listing.runWarnings = gatheredWarnings(listed, "runs");

  for (std::size_t index = 0; index < comparisons.size(); ++index) {
    listing.comparisons.push_back(listedComparisonOf(comparisons[index], index + 1));
    listing.entries.push_back({EntryKind::Comparison, index});
    // A score held only by comparisons is still shown.
    for (const ScoreKind score : kScoreKinds)
      if (listing.comparisons.back().score(score))
        listing.scoreShown[indexOf(score)] = true;
  }
  // By instant, a run without one first; a run before a comparison of the same instant.
  std::stable_sort(listing.entries.begin(), listing.entries.end(),
                   [&](const ListedEntry& a, const ListedEntry& b) {
                     // An empty instant compares less than any value, so runs without one sort
                     // first. Runs are entered before comparisons, so the stable sort keeps a run
                     // ahead of a comparison with the same instant.
                     return listing.instantOf(a) < listing.instantOf(b);
                   });
  return listing;
}

}  // namespace keldoran
