#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compare/Comparison.h"

namespace keldoran {

// Where the listed runs come from: one host's runs in one history file.
struct ListingSource {
  std::string host;
  std::string file;
  bool fileFound = true;  // a missing file holds no runs
};

// One score of a listed run: its median and its word against the run it is set against.
struct ListedScore {
  double median = 0.0;
  VerdictWord word = VerdictWord::NoVerdict;
};

struct ListedRun {
  std::string dateTime;                    // as the run's report holds it, in its local time
  std::optional<std::int64_t> utcSeconds;  // the run's instant, by which the runs are ordered
  std::size_t setup = 0;
  std::array<std::optional<ListedScore>, 4> scores;  // by ComparedScore

  const std::optional<ListedScore>& score(ComparedScore which) const {
    return scores[static_cast<std::size_t>(which)];
  }
};

struct ListedSetup {
  std::string name;         // "A"
  std::string description;  // run mode, clock, display and what else differs, not yet made safe
  std::vector<std::pair<std::string, std::string>> facets;  // every facet and its value
};

// A history's runs, oldest first, each set against the run before it of its own setup (or the
// baseline, when the baseline has its setup): one value that every form of the listing renders.
struct HistoryListing {
  ListingSource source;
  std::optional<std::string> baselineName;
  std::optional<std::size_t> baselineSetup;
  double thresholdFraction = 0.02;
  std::vector<ListedSetup> setups;
  std::vector<ListedRun> runs;
  std::array<bool, 4> scoreShown{};  // by ComparedScore: whether any run holds it

  bool shows(ComparedScore which) const { return scoreShown[static_cast<std::size_t>(which)]; }
};

HistoryListing historyListingOf(const ListingSource& source, std::span<const NamedReport> runs,
                                const NamedReport* baseline, const VerdictRules& rules);

}  // namespace keldoran
