#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compare/ComparedReport.h"
#include "figures/DriftAllowance.h"
#include "figures/MedianInterval.h"
#include "figures/PairedVerdict.h"
#include "figures/Verdict.h"
#include "report/Report.h"

namespace keldoran {

// A report as read, with the name it was given by.
struct NamedReport {
  std::string name;
  Report report;
};

// One score of one report: its values over the runs and, against the baseline, its verdict.
struct ScoreVerdict {
  std::vector<double> values;
  double median = 0.0;
  std::optional<double> coefficientOfVariation;    // only with more than one value
  std::optional<MedianInterval> medianInterval95;  // only with more than one value
  std::optional<Verdict> verdict;                  // none for the baseline itself
  // Rounds or reports that timed every repetition on both clocks: what each clock says.
  std::optional<ClockVerdicts> clocks;
};

struct ReportVerdicts {
  ComparedReport shown;                               // its text made safe to show
  std::array<std::optional<ScoreVerdict>, kScoreKindCount> scores;  // by ScoreKind

  const std::optional<ScoreVerdict>& score(ScoreKind which) const {
    return scores[indexOf(which)];
  }
};

// The baseline first, then every other report judged against it.
struct Comparison {
  std::vector<ReportVerdicts> reports;
  double thresholdFraction = 0.02;
  bool anyWithoutInterval = false;  // some verdict was judged by the threshold alone
  double leastCoverage = 1.0;       // of the ratios' intervals: below 95 % with too few runs
  // How the figures were made: reports made apart, or rounds of both sides in turn (`rounds`).
  int rounds = 0;
  // Rounds: why they stopped ("reached", "all given", "max seconds", "most rounds", "gave up") and
  // the line that said so, empty when the rounds given were all done.
  std::string roundsStopped;
  std::string roundsEndLine;
  bool bothClocks = false;  // some score judged on both clocks
  // Apart: the reports that kept one clock (older formats), whose scores are judged as they stand.
  std::vector<std::string> oneClockReports;
  int driftPairsNeeded = kDriftPairsFor95;        // apart: for 95 %, or for each clock's 97.5 %
  int driftPairsKnown = kDriftPairsForEachClock;  // apart: the fewest earlier pairs, when too few
  double largestDrift = 1.0;               // apart: the widest drift the intervals were widened by
  // Apart: each change in level the history places between the baseline and a report, one line.
  std::vector<std::string> levelChanges;
};

// The values of one score of a report: every run's, or the one score an older report kept.
std::optional<std::vector<double>> scoreValuesOf(const Report& report, ScoreKind score);

// Two reports that timed every run on both clocks: each clock's ratio of the runs' rates, each
// interval holding with 97.5 % so that the two together keep 95 %; none when either kept one.
std::optional<ClockVerdicts> apartClockVerdictsOf(const Report& baseline, const Report& candidate,
                                                  ScoreKind score, const VerdictRules& rules);

// Judges every report after the first against the first.
Comparison compareAgainstFirst(std::span<const NamedReport> reports, const VerdictRules& rules);

const char* scoreLabel(ScoreKind score);  // scoreNameOf, ending in a NUL
const char* scoreKey(ScoreKind score);    // scoreKeyOf, ending in a NUL

}  // namespace keldoran
