#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "compare/CompareOptions.h"
#include "compare/CompareOutcome.h"
#include "compare/Comparison.h"
#include "figures/RunLimits.h"
#include "figures/Verdict.h"
#include "history/RunHistory.h"

namespace keldoran {

enum class CompareFormat { Table, Csv, Markdown, Json };

// The runs --history --changes looks for change points in unless --last says: a long series
// tells a shift from noise, and a thousand take well under a fifth of a second.
inline constexpr int kChangesDefaultRuns = 1000;

// The time --run auto may spend on its rounds unless --max-seconds says: ten minutes.
inline constexpr int kAutoMaxSeconds = 600;

// How --run counts its rounds: as given, or until every watched score could see enough.
enum class RoundsCount { Given, Auto };

// keldoran-compare's command line, parsed whole before anything is read or run.
struct CompareCommand {
  CompareTask task = CompareTask::Compare;
  CompareFormat format = CompareFormat::Table;
  std::string svgPath;   // empty: no picture
  std::string htmlPath;  // --history: the page; empty: none
  bool allHosts = false;  // --history: every host's runs in turn, not only query.host's
  VerdictRules rules;
  std::optional<double> failIfSlowerPercent;
  std::vector<ScoreKind> gatedScores{kScoreKinds.begin(), kScoreKinds.end()};
  bool strict = false;
  int rounds = 0;                      // --run: how many rounds (with auto, the most)
  RoundsCount roundsCount = RoundsCount::Given;  // --run auto: as many as the goal takes
  std::optional<int> maxSeconds;       // --run: no round starts once this many are spent
  std::string keepDirectory;           // --run: where the rounds' reports stay; empty: nowhere
  std::string copiedHistory;           // --import-history: the SQLite file copied in
  std::optional<double> driftPercent;  // reports made apart: the drift the user knows
  bool changes = false;                // --history: the change points instead of the listing
  // The history's runs, of this machine unless a host is given; imported reports are recorded
  // under the host given, else "imported".
  HistoryQuery query;
  // The reports to read, the baseline first; with --history only the baseline; with --run the
  // two programs and the keldoran option, if any.
  std::vector<std::string> files;
};

// How the program ends without a command to carry out: --help, --version, or a refused command
// line (one line, or the usage), as an outcome for main to print.
struct CommandEnd {
  CompareOutcome outcome;
};

std::variant<CompareCommand, CommandEnd> parseCompareCommand(int argc, char** argv);

// The usage: how each task's command line goes.
std::string usageText();

}  // namespace keldoran
