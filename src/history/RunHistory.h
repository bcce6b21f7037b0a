#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "history/HistoryAccess.h"
#include "history/HistoryPlace.h"
#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "report/Report.h"

namespace keldoran {

// One recorded run as a query gives it back.
struct RecordedRun {
  std::string host;
  std::string dateTime;
  Report report;
};

// One score of an interleaved comparison as it was judged: the ratio of candidate over baseline
// and its verdict word; none where no ratio was given.
struct ComparisonScore {
  double ratio = 1.0;
  std::string verdict;  // "faster", "slower", "same" or "-"

  bool operator==(const ComparisonScore&) const = default;
};

// Two programs compared in interleaved rounds, as the history keeps it: once, with each score's
// verdict, and every round's report of each side as a run that refers to it.
struct HistoryComparison {
  std::string host;
  std::int64_t utcSeconds = 0;  // when it was recorded, after the last round
  int rounds = 0;
  std::string option;  // the keldoran option both sides ran with; empty for the full run
  std::string baselineProgram;
  std::string candidateProgram;
  std::array<std::optional<ComparisonScore>, kScoreKindCount> scores;  // by ScoreKind
  std::vector<Report> baseline;                                           // by round
  std::vector<Report> candidate;                                          // by round
};

struct HistoryQuery {
  std::string host;
  std::optional<std::int64_t> sinceUtcSeconds;  // none: from the start
  int last = 20;                                // the newest this many, given oldest first
};

// What recording reports did: how many are new rows, and how many were there already (the same
// report text, under any host).
struct RecordCounts {
  std::size_t recorded = 0;
  std::size_t alreadyThere = 0;
};

// One host of a history: how many runs it recorded (the rounds of its comparisons too), and the
// instants of its first and last; none when no run of it has one.
struct HostRuns {
  std::string host;
  std::size_t runs = 0;
  std::optional<std::int64_t> firstUtcSeconds;
  std::optional<std::int64_t> lastUtcSeconds;

  bool operator==(const HostRuns&) const = default;
};

// The history database, in a SQLite file or on a PostgreSQL server: opened (and, to record, made
// with its folder, or its tables on the server) on demand; every failure is one line naming the
// file or the server (never its password) and the reason, never an exception.
class RunHistory {
 public:
  // The history where the place says: its file or its server; a place of neither holds no runs.
  static std::variant<RunHistory, std::string> open(const HistoryPlace& place,
                                                    HistoryAccess access = HistoryAccess::Record);
  static std::variant<RunHistory, std::string> open(const std::filesystem::path& file,
                                                    HistoryAccess access = HistoryAccess::Record);
  RunHistory(RunHistory&& other) noexcept = default;
  RunHistory& operator=(RunHistory&&) = delete;
  ~RunHistory();

  // Records a report under `host`; the same report text twice is recorded once. On failure why.
  std::optional<std::string> record(const Report& report, const std::string& host);
  // Records them all or none, in one transaction.
  std::variant<RecordCounts, std::string> recordAll(std::span<const Report> reports,
                                                    const std::string& host);

  // Records a comparison and its rounds' reports as its runs, all or none, under `host`; the
  // counts are of its runs. A comparison whose every round is there already is not recorded
  // again.
  std::variant<RecordCounts, std::string> recordComparison(const HistoryComparison& comparison,
                                                           const std::string& host);

  // The host's runs by their instant in UTC, but the rounds of comparisons; a stored report larger
  // than a report file may be, or damaged, is one line naming the history.
  std::variant<std::vector<RecordedRun>, std::string> query(const HistoryQuery& query);
  // The host's comparisons as the query chooses runs, each with its rounds' reports.
  std::variant<std::vector<HistoryComparison>, std::string> comparisons(const HistoryQuery& query);

  // Every host that recorded runs, by name.
  std::variant<std::vector<HostRuns>, std::string> hosts();

  std::size_t runCount();
  // How many setups the runs share.
  std::size_t setupCount();

  // The file's path or the server's URL without its password, as every line names the history.
  const std::string& name() const { return name_; }
  // Whether the file was there; a history opened to read a missing file holds no runs.
  bool fileFound() const { return fileFound_; }

 private:
  RunHistory(std::unique_ptr<HistoryStore> store, std::string name);
  static std::variant<RunHistory, std::string> upToDate(RunHistory history);
  std::string failure(const std::string& what, const std::string& reason) const;
  std::size_t rowCount(const char* table);

  // Whether its schema keeps comparisons: schema 3, read as it is, has runs alone.
  bool holdsComparisons() const { return schemaVersion_ != kRunsOnlySchemaVersion; }

  std::unique_ptr<HistoryStore> store_;  // none when it holds no tables
  std::int64_t schemaVersion_ = kHistorySchemaVersion;
  std::string name_;
  bool fileFound_ = true;
};

// This machine's name, as the history's host column holds it for its own runs.
std::string thisHostName();

}  // namespace keldoran

namespace keldoran {

// Records a completed run in the history; on failure one line naming it and the reason.
std::optional<std::string> recordInHistory(const Report& report, const HistoryPlace& place);

}  // namespace keldoran
