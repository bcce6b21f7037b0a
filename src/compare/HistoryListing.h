#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compare/Comparison.h"
#include "figures/MedianInterval.h"
#include "history/HistoryChanges.h"
#include "history/RunHistory.h"

namespace keldoran {

// Where the listed runs come from: one host's runs in one history file.
struct ListingSource {
  std::string host;
  std::string file;
  bool fileFound = true;  // a missing file holds no runs
  std::vector<std::string> otherHosts = {};  // the hosts it holds runs of, when `host` has none
};

// One score of a listed run: its median (with its 95 % interval when the run has several values)
// and, against the run it is set against, the ratio of their medians and its word.
struct ListedScore {
  double median = 0.0;
  std::optional<double> ratio;
  VerdictWord word = VerdictWord::NoVerdict;
  std::optional<MedianInterval> interval95;
  // The median over the run's runs of its time on each clock, where the run kept both: processor
  // time sees the work, the monotonic clock the work and the waiting.
  std::optional<double> workSeconds = std::nullopt;
  std::optional<double> wallSeconds = std::nullopt;
};

struct ListedRun {
  std::string dateTime;                    // as the run's report holds it, in its local time
  std::optional<std::int64_t> utcSeconds;  // the run's instant, by which the runs are ordered
  std::size_t setup = 0;
  std::array<std::optional<ListedScore>, kScoreKindCount> scores;  // by ScoreKind
  std::vector<std::string> warnings;                 // not yet made safe

  const std::optional<ListedScore>& score(ScoreKind which) const {
    return scores[indexOf(which)];
  }
};

// Two programs compared in interleaved rounds (--run), listed as one entry: its verdicts as given
// when it ran, and each side's warnings over its rounds.
struct ListedComparison {
  std::string name;  // "1", in the order listed
  std::int64_t utcSeconds = 0;
  int rounds = 0;
  std::string option;  // empty for the full run
  std::string baselineProgram;
  std::string candidateProgram;
  std::string description;  // "10 rounds of -cpu, BASE against CANDIDATE", not yet made safe
  std::array<std::optional<ComparisonScore>, kScoreKindCount> scores;  // by ScoreKind
  std::vector<std::string> baselineWarnings;             // gathered, not yet made safe
  std::vector<std::string> candidateWarnings;

  const std::optional<ComparisonScore>& score(ScoreKind which) const {
    return scores[indexOf(which)];
  }
};

// An entry of the listing: a run or a comparison, by its place in `runs` or `comparisons`.
enum class EntryKind { Run, Comparison };
struct ListedEntry {
  EntryKind kind = EntryKind::Run;
  std::size_t index = 0;
};

// A shift of level among the listed runs, as the history's change points place it: its score,
// what moved, the ratio of the level after to the level before, and the runs (by their places in
// `runs`) it lies between.
struct ListedChange {
  ScoreKind score = ScoreKind::Processor;
  ChangeKind kind = ChangeKind::Measured;
  SeriesFigure figure = SeriesFigure::Score;
  double ratio = 1.0;
  std::size_t lastRunBefore = 0;
  std::size_t firstRunAfter = 0;
};

struct ListedSetup {
  std::string name;         // "A"
  std::string description;  // run mode, clock, display and what else differs, not yet made safe
  std::vector<std::pair<std::string, std::string>> facets;  // every facet and its value
};

// A history's runs, oldest first, each set against the run before it of its own setup (or the
// baseline, when the baseline has its setup), and its comparisons among them by their instants:
// one value that every form of the listing renders.
struct HistoryListing {
  ListingSource source;
  std::optional<std::string> baselineName;
  std::optional<std::size_t> baselineSetup;
  double thresholdFraction = 0.02;
  // Each row is judged as two reports made apart, within the drift of its setup's runs: the fewest
  // pairs a judged score's drift rests on when below enough, else the widest drift.
  bool anyRowJudged = false;
  int driftPairsNeeded = kDriftPairsFor95;  // 95 %, or each clock's 97.5 %
  int driftPairsKnown = kDriftPairsForEachClock;
  double largestDrift = 1.0;
  std::vector<ListedSetup> setups;
  std::vector<ListedRun> runs;
  std::vector<ListedComparison> comparisons;
  std::vector<ListedChange> changes;     // where a trend shows, oldest first
  std::vector<ListedEntry> entries;      // every run and comparison, oldest first
  std::vector<std::string> runWarnings;  // the runs' warnings gathered, not yet made safe
  std::array<bool, kScoreKindCount> scoreShown{};  // by ScoreKind: whether any entry holds it

  bool shows(ScoreKind which) const { return scoreShown[indexOf(which)]; }
  // The instant of an entry; none for a run whose report named none.
  std::optional<std::int64_t> instantOf(const ListedEntry& entry) const {
    if (entry.kind == EntryKind::Comparison) return comparisons[entry.index].utcSeconds;
    return runs[entry.index].utcSeconds;
  }
};

// The changes among `listed` (the runs listed, oldest first) that their series' fits found.
std::vector<ListedChange> listedChangesOf(std::span<const SeriesFit> fits,
                                          std::span<const RecordedRun> listed);

HistoryListing historyListingOf(const ListingSource& source, std::span<const NamedReport> runs,
                                const NamedReport* baseline, const VerdictRules& rules,
                                std::span<const HistoryComparison> comparisons = {});

}  // namespace keldoran
