/*
 * Opens a run history on a SQLite file or a PostgreSQL server, keeps its schema current, records
 * reports and comparisons into it and reads them back. open chooses the store, reads the stored
 * schema version, and either uses the history as it is or hands it to upToDate, which migrates
 * under a write transaction and a schema lock. Each write goes through WriteTransaction, which
 * joins a transaction the caller holds or opens its own and rolls it back on any early return.
 * Reads cap text and report sizes inside the SQL, so a damaged row is refused by its flags before
 * its bytes are handed over.
 */
#include "history/RunHistory.h"

#include <unistd.h>

#include <cstdio>
#include <limits>
#include <utility>

#include "base/Verify.h"
#include "figures/RunLimits.h"
#include "figures/Verdict.h"
#include "history/PostgresStore.h"
#include "history/RunRows.h"
#include "history/SqliteStore.h"
#include "history/StoredReport.h"
#include "report/ReportFile.h"

namespace keldoran {
namespace {

// A write transaction of its own unless the caller's is open, rolled back unless committed.
class WriteTransaction {
 public:
  // When the caller's transaction is open, owned_ stays false, so commit does nothing and the
  // destructor leaves the outcome to the caller.
  explicit WriteTransaction(HistoryStore& store) : store_(store) {
    if (store_.inTransaction()) return;  // the caller's transaction holds everything
    failure_ = store_.beginWrite();
    // A failed begin owns nothing, so no rollback is issued for it.
    owned_ = !failure_;
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  // Any return before commit lands here and rolls back everything written since the begin; a
  // failed COMMIT leaves owned_ set, so its transaction is rolled back too.
  ~WriteTransaction() {
    if (owned_) store_.execute("ROLLBACK;");
  }

  // Why it could not begin; none when it began.
  const std::optional<std::string>& failure() const { return failure_; }

  std::optional<std::string> commit() {
    if (!owned_) return std::nullopt;
    if (auto failure = store_.execute("COMMIT;")) return failure;
    owned_ = false;
    return std::nullopt;
  }

 private:
  HistoryStore& store_;
  std::optional<std::string> failure_;
  bool owned_ = false;
};

// With schema 5 found and 4 known, the line reads: made by a newer keldoran (schema 5, this one
// knows up to 4).
std::string newerSchema(const std::string& name, std::int64_t found) {
  return "history " + name + ": made by a newer keldoran (schema " + std::to_string(found) +
         ", this one knows up to " + std::to_string(kHistorySchemaVersion) + ")";
}

}  // namespace

std::string thisHostName() {
  char name[256] = {};
  // The buffer starts zeroed and one byte less than its size is offered, so the name stays
  // terminated even when gethostname truncates it.
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

RunHistory::RunHistory(std::unique_ptr<HistoryStore> store, std::string name)
    : store_(std::move(store)), name_(std::move(name)) {}

RunHistory::~RunHistory() = default;

std::string RunHistory::failure(const std::string& what, const std::string& reason) const {
  return "history " + name_ + ": " + what + ": " + reason;
}

std::variant<RunHistory, std::string> RunHistory::open(const std::filesystem::path& file,
                                                       HistoryAccess access) {
  return open(HistoryPlace{HistoryChoice::File, file, {}, {}}, access);
}

std::variant<RunHistory, std::string> RunHistory::open(const HistoryPlace& place,
                                                       HistoryAccess access) {
  const std::string name = historyNameOf(place);
  // Starts as a null store, which is what a choice that is neither server nor file leaves behind.
  std::variant<std::unique_ptr<HistoryStore>, std::string> opened = std::unique_ptr<HistoryStore>();
  if (place.choice == HistoryChoice::Server) {
    auto connected = PostgresStore::connect(place.server, access);
    if (auto* store = std::get_if<std::unique_ptr<PostgresStore>>(&connected))
      opened = std::move(*store);
    else
      opened = std::move(std::get<std::string>(connected));
  } else if (place.choice == HistoryChoice::File) {
    auto file = SqliteStore::open(place.file, access);
    if (auto* store = std::get_if<std::unique_ptr<SqliteStore>>(&file))
      opened = std::move(*store);
    else
      opened = std::move(std::get<std::string>(file));
  }
  if (auto* reason = std::get_if<std::string>(&opened)) return "history " + name + ": " + *reason;
  RunHistory history(std::move(std::get<std::unique_ptr<HistoryStore>>(opened)), name);
  // A null store gives a history that holds nothing: query, comparisons, hosts and the counts
  // return empty, and recording stops at its verify.
  if (history.store_ == nullptr) {
    history.fileFound_ = false;  // a missing file read holds no runs
    return history;
  }
  // This first read takes no lock; only a history that needs migrating goes on to the write
  // transaction.
  const auto version = storedSchemaVersion(*history.store_);
  if (auto* reason = std::get_if<std::string>(&version))
    return history.failure("cannot open", *reason);
  const std::int64_t found = std::get<std::int64_t>(version);
  if (found == kHistorySchemaVersion) return history;  // no write lock needed
  if (found > kHistorySchemaVersion) return newerSchema(name, found);
  // A read never migrates by itself: a history without tables reads as empty, schema 3 is read in
  // place, and any other older schema is reopened to record, which migrates it before it is read.
  if (access == HistoryAccess::Read) {
    if (found == 0) return RunHistory(nullptr, name);  // a history without tables holds no runs
    // Schema 3 holds today's runs without comparisons: read as it is, a read-only file too.
    if (found == kRunsOnlySchemaVersion) {
      history.schemaVersion_ = found;
      return history;
    }
    // An older schema is read only once it is brought up to date, as recording would.
    return open(place, HistoryAccess::Record);
  }
  return upToDate(std::move(history));
}

std::variant<RunHistory, std::string> RunHistory::upToDate(RunHistory history) {
  HistoryStore& store = *history.store_;
  WriteTransaction transaction(store);
  if (transaction.failure()) return history.failure("cannot open", *transaction.failure());
  // The lock comes before the version is read again, so of two programs starting together the
  // second waits and then finds the current version instead of migrating twice.
  if (auto reason = store.lockSchema()) return history.failure("cannot open", *reason);
  const auto version = storedSchemaVersion(store);  // another program may have made it meanwhile
  if (auto* reason = std::get_if<std::string>(&version))
    return history.failure("cannot open", *reason);
  const std::int64_t found = std::get<std::int64_t>(version);
  if (found > kHistorySchemaVersion) return newerSchema(history.name_, found);
  if (found == kHistorySchemaVersion) return history;  // made meanwhile; the transaction ends
  // A version of 0 is a new history, so its failure is worded as failing to open rather than as a
  // failed migration.
  if (auto reason = bringUpToDate(store, found)) {
    if (found == 0) return history.failure("cannot open", *reason);
    return history.failure("cannot bring schema " + std::to_string(found) + " up to " +
                               std::to_string(kHistorySchemaVersion),
                           *reason);
  }
  // Space is reclaimed only after the commit, outside the transaction.
  if (auto reason = transaction.commit()) return history.failure("cannot open", *reason);
  if (found != 0) store.reclaimSpace();  // an older version's space is free now
  return history;
}

std::optional<std::string> RunHistory::record(const Report& report, const std::string& host) {
  auto outcome = recordAll(std::span(&report, 1), host);
  if (auto* reason = std::get_if<std::string>(&outcome)) return std::move(*reason);
  return std::nullopt;
}

std::variant<RecordCounts, std::string> RunHistory::recordAll(std::span<const Report> reports,
                                                              const std::string& host) {
  verify(store_ != nullptr, "a history is recorded into only when opened to record");
  // All reports share one transaction: a failure on any of them rolls back every one added before
  // it.
  WriteTransaction transaction(*store_);
  if (transaction.failure()) return failure("cannot record", *transaction.failure());
  RunRows rows(*store_);
  for (const Report& report : reports)
    if (auto reason = rows.add(report, host)) return failure("cannot record", *reason);
  if (auto reason = transaction.commit()) return failure("cannot record", *reason);
  // The second count is the reports not added; of 5 reports with 3 added it is {3, 2}.
  return RecordCounts{rows.addedCount(), reports.size() - rows.addedCount()};
}

namespace {

// The columns that read a stored report, only where its parts are bytes within the cap (?4):
// typeof and length read a stored value's header, not its bytes. Then its instant.
std::string storedColumns(const SqlDialect& dialect) {
  // Only a store whose columns keep any type needs the blob test; in the other a bytes column
  // holds nothing else.
  const std::string bytes =
      dialect.keepsAnyType ? "typeof(s.setup) = 'blob' AND typeof(r.run) = 'blob'" : "TRUE";
  // The test is repeated inside each CASE, so a part that is not bytes or is over the cap comes
  // back null rather than whole.
  const std::string fits = "(" + bytes + " AND length(s.setup) + length(r.run) <= ?4)";
  // Five columns in order: the bytes flag, the fits flag, the setup, the run and the instant;
  // storedRunOf reads them from `first` on.
  return bytes + ", " + fits + ", CASE WHEN " + fits + " THEN s.setup END, CASE WHEN " + fits +
         " THEN r.run END, r.utcSeconds";
}

// The report of a row whose stored columns start at `first`; on damage, the line naming the
// history.
std::variant<Report, std::string> storedRunOf(const HistoryStatement& row, int first,
                                              const std::string& name) {
  const std::string damaged = "history " + name + ": a recorded report is ";
  // The bytes flag is tested first, because the fits flag is false for a value that is not bytes
  // as well, and that is damage rather than size.
  if (row.wholeColumn(first) == 0) return damaged + "damaged: not stored as bytes";
  // Shifting by 20 turns the byte limit into whole MiB.
  if (row.wholeColumn(first + 1) == 0)
    return damaged + "larger than " + std::to_string(kLargestReportBytes >> 20) +
           " MiB, too large for a report";
  // A null instant is passed on as none rather than read as 0.
  const std::optional<std::int64_t> instant =
      row.isNull(first + 4) ? std::nullopt : std::optional(row.wholeColumn(first + 4));
  auto stored = reportOfStored(row.column(first + 2), row.column(first + 3), instant);
  if (auto* reason = std::get_if<std::string>(&stored)) return damaged + "damaged: " + *reason;
  return stored;
}

// A comparison's score columns in their order, each named by its score's key: ", cpuRatio,
// cpuVerdict, videoRatio, …".
std::string comparisonScoreColumns() {
  std::string columns;
  // With a score keyed cpu this adds ", cpuRatio, cpuVerdict"; the INSERT binds its score
  // parameters in this same order from ?7.
  for (const ScoreKind score : kScoreKinds) {
    const std::string key(scoreKeyOf(score));
    columns += ", " + key + "Ratio, " + key + "Verdict";
  }
  return columns;
}

// A comparison's columns, its texts capped: id, host, utcSeconds, rounds, option, the programs,
// each score's ratio and verdict; last whether every number is stored as one (a SQLite column
// holds any type, and a text there reads as 0).
std::string comparisonColumns(const SqlDialect& dialect) {
  // Column positions: 0 id, 1 host, 2 utcSeconds, 3 rounds, 4 option, 5 and 6 the programs, then
  // each score's ratio and verdict from 7, and the numbers flag after them, which comparisonOfRow
  // reads at 7 plus twice the score count.
  std::string columns = "id, " + cappedText("host") + ", utcSeconds, rounds, " +
                        cappedText("option") + ", " + cappedText("baselineProgram") + ", " +
                        cappedText("candidateProgram");
  std::string numbers = "typeof(utcSeconds) = 'integer' AND typeof(rounds) = 'integer'";
  for (const ScoreKind score : kScoreKinds) {
    const std::string key(scoreKeyOf(score));
    columns += ", " + key + "Ratio, " + cappedText(key + "Verdict");
    // A ratio may be null, for a score the comparison lacks; utcSeconds and rounds may not.
    numbers += " AND typeof(" + key + "Ratio) IN ('real', 'integer', 'null')";
  }
  return columns + ", " + (dialect.keepsAnyType ? numbers : std::string("TRUE"));
}

// The verdict words a comparison is recorded with.
bool isVerdictText(const std::string& text) {
  for (const VerdictWord word :
       {VerdictWord::Faster, VerdictWord::Slower, VerdictWord::Same, VerdictWord::NoVerdict})
    if (text == verdictWordText(word)) return true;
  return false;
}

std::string numberText(double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", number);
  return text;
}

// A row of comparisonColumns as --run could have recorded it; else what no comparison could hold.
std::variant<HistoryComparison, std::string> comparisonOfRow(const HistoryStatement& row) {
  constexpr int kNumbersStored = 7 + 2 * static_cast<int>(kScoreKindCount);
  if (row.wholeColumn(kNumbersStored) == 0) return std::string("a number is stored as text");
  // cappedText turns an overlong text into null, so a null in any of these columns is reported as
  // too long.
  for (const auto& [column, what] :
       {std::pair{1, "host name"}, std::pair{4, "option"}, std::pair{5, "baseline program"},
        std::pair{6, "candidate program"}})
    if (row.isNull(column)) return overlongWords(std::string("its ") + what);
  const std::int64_t rounds = row.wholeColumn(3);
  if (rounds < 1 || rounds > kMostRounds)
    return "it has " + std::to_string(rounds) + " rounds, not 1 to " + std::to_string(kMostRounds);
  HistoryComparison comparison;
  comparison.host = row.column(1);
  comparison.utcSeconds = row.wholeColumn(2);
  comparison.rounds = static_cast<int>(rounds);
  comparison.option = row.column(4);
  comparison.baselineProgram = row.column(5);
  comparison.candidateProgram = row.column(6);
  for (const ScoreKind score : kScoreKinds) {
    const int column = 7 + 2 * static_cast<int>(indexOf(score));
    const std::string key(scoreKeyOf(score));
    const std::string verdict = row.column(column + 1);
    // A score with neither ratio nor verdict was not measured and stays empty; one with only a
    // verdict is damage.
    if (row.isNull(column) && row.isNull(column + 1)) continue;
    if (row.isNull(column)) return "its " + key + " verdict has no ratio";
    const double ratio = row.numberColumn(column);
    // A ratio of two scores, each from 1 to the largest float.
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Written as a negation so that a NaN, which fails both comparisons, is refused too; zero and
    // negative ratios fall below the lower bound.
    if (!(ratio >= 1.0 / kLargest && ratio <= kLargest))
      return "its " + key + " ratio " + numberText(ratio) + " is no ratio of two scores";
    // A verdict over the cap reads as null and is refused here together with any text that is not
    // a verdict word.
    if (row.isNull(column + 1) || !isVerdictText(verdict))
      return "its " + key + " verdict is none of faster, slower, same or -";
    comparison.scores[indexOf(score)] = ComparisonScore{ratio, verdict};
  }
  return comparison;
}

}  // namespace

std::variant<RecordCounts, std::string> RunHistory::recordComparison(
    const HistoryComparison& comparison, const std::string& host) {
  verify(store_ != nullptr, "a history is recorded into only when opened to record");
  // Every text is measured before the transaction begins, so a refused one starts nothing.
  for (const auto& [what, text] :
       {std::pair{"host name", &host}, std::pair{"option", &comparison.option},
        std::pair{"baseline program", &comparison.baselineProgram},
        std::pair{"candidate program", &comparison.candidateProgram}})
    if (auto reason = overlongText(what, *text)) return failure("cannot record", *reason);
  WriteTransaction transaction(*store_);
  if (transaction.failure()) return failure("cannot record", *transaction.failure());
  // RETURNING id hands back the new row's id as a result row, which is why the step below must
  // yield Row and not Done.
  const auto statement = store_->prepare(
      "INSERT INTO comparisons(host, utcSeconds, rounds, option, baselineProgram,"
      " candidateProgram" + comparisonScoreColumns() + ")"
      " VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14) RETURNING id;");
  HistoryStatement& add = *statement;
  add.text(1, host);
  add.whole(2, comparison.utcSeconds);
  add.whole(3, comparison.rounds);
  add.text(4, comparison.option);
  add.text(5, comparison.baselineProgram);
  add.text(6, comparison.candidateProgram);
  for (std::size_t score = 0; score < comparison.scores.size(); ++score) {
    const auto& outcome = comparison.scores[score];
    // A score the comparison lacks is left unbound, so its ratio and verdict are stored as null.
    if (!outcome) continue;
    const int column = 7 + 2 * static_cast<int>(score);
    add.number(column, outcome->ratio);
    add.text(column + 1, outcome->verdict);
  }
  if (add.step() != StepOutcome::Row) return failure("cannot record", add.failure());
  const std::int64_t id = add.wholeColumn(0);
  add.reset();
  RunRows rows(*store_);
  std::size_t given = 0;
  for (const ComparisonSide side : {ComparisonSide::Baseline, ComparisonSide::Candidate}) {
    const auto& reports =
        side == ComparisonSide::Baseline ? comparison.baseline : comparison.candidate;
    for (const Report& report : reports) {
      // Each round is tied to the comparison's id and to its side.
      if (auto reason = rows.add(report, host, ComparisonLink{id, side}))
        return failure("cannot record", *reason);
      ++given;
    }
  }
  // Its rounds all there already: the comparison was, and its row goes with the rollback.
  if (given > 0 && rows.addedCount() == 0) return RecordCounts{0, given};
  // A comparison given no rounds at all is committed as its row alone.
  if (auto reason = transaction.commit()) return failure("cannot record", *reason);
  // Counts rounds, not comparisons: of 6 rounds with 4 new it returns {4, 2}.
  return RecordCounts{rows.addedCount(), given - rows.addedCount()};
}

std::variant<std::vector<RecordedRun>, std::string> RunHistory::query(const HistoryQuery& query) {
  if (store_ == nullptr) return std::vector<RecordedRun>{};
  // Only the runs shown are read, and of those only parts within the cap.
  const std::string sql = "SELECT r.host, " + storedColumns(store_->dialect()) +
                          " FROM runs r JOIN setups s ON s.id = r.setupId"
                          " WHERE r.host = ?1" +
                          (holdsComparisons() ? " AND r.comparisonId IS NULL" : "") +
                          (query.sinceUtcSeconds ? " AND r.utcSeconds >= ?2" : "") +
                          " ORDER BY r.utcSeconds DESC, r.id DESC LIMIT ?3;";
  const auto statement = store_->prepare(sql);
  HistoryStatement& select = *statement;
  select.text(1, query.host);
  // ?2 is bound only when the text names it; for PostgreSQL an unnamed one is still sent, as null
  // text.
  if (query.sinceUtcSeconds) select.whole(2, query.sinceUtcSeconds);
  select.whole(3, query.last);
  // ?4 is the cap on setup plus run that storedColumns compares against.
  select.whole(4, static_cast<std::int64_t>(kLargestReportBytes));
  std::vector<RecordedRun> runs;
  StepOutcome step;
  while ((step = select.step()) == StepOutcome::Row) {
    auto stored = storedRunOf(select, 1, name_);
    // The first damaged run stops the whole read with its reason.
    if (auto* reason = std::get_if<std::string>(&stored)) return std::move(*reason);
    Report& report = std::get<Report>(stored);
    runs.push_back({select.column(0), report.dateTime, std::move(report)});
  }
  if (step != StepOutcome::Done) return failure("cannot read", select.failure());
  // Newest first with LIMIT keeps the latest `last` runs, and reversing lists them oldest first:
  // runs at 10, 20 and 30 with last 2 select 30, 20 and return 20, 30.
  return std::vector<RecordedRun>(runs.rbegin(), runs.rend());
}

std::variant<std::vector<HistoryComparison>, std::string> RunHistory::comparisons(
    const HistoryQuery& query) {
  if (store_ == nullptr || !holdsComparisons()) return std::vector<HistoryComparison>{};
  const std::string sql = "SELECT " + comparisonColumns(store_->dialect()) +
                          " FROM comparisons WHERE host = ?1" +
                          (query.sinceUtcSeconds ? " AND utcSeconds >= ?2" : "") +
                          " ORDER BY utcSeconds DESC, id DESC LIMIT ?3;";
  const auto statement = store_->prepare(sql);
  HistoryStatement& select = *statement;
  select.text(1, query.host);
  if (query.sinceUtcSeconds) select.whole(2, query.sinceUtcSeconds);
  select.whole(3, query.last);
  const std::string rounds = "SELECT r.side, " + storedColumns(store_->dialect()) +
                             " FROM runs r JOIN setups s ON s.id = r.setupId"
                             " WHERE r.comparisonId = ?1 ORDER BY r.utcSeconds, r.id;";
  const auto roundsStatement = store_->prepare(rounds);
  HistoryStatement& selectRounds = *roundsStatement;
  std::vector<HistoryComparison> found;
  StepOutcome step;
  while ((step = select.step()) == StepOutcome::Row) {
    auto row = comparisonOfRow(select);
    if (auto* reason = std::get_if<std::string>(&row))
      return "history " + name_ + ": a recorded comparison is damaged: " + *reason;
    HistoryComparison& comparison = std::get<HistoryComparison>(row);
    // reset also clears the bound parameters, so both ?1 and ?4 are bound again for every
    // comparison.
    selectRounds.reset();
    selectRounds.whole(1, select.wholeColumn(0));
    selectRounds.whole(4, static_cast<std::int64_t>(kLargestReportBytes));
    StepOutcome roundStep;
    // Rounds arrive oldest first; one whose side is not the baseline's text joins the candidate
    // list.
    while ((roundStep = selectRounds.step()) == StepOutcome::Row) {
      auto stored = storedRunOf(selectRounds, 1, name_);
      if (auto* reason = std::get_if<std::string>(&stored)) return std::move(*reason);
      (selectRounds.column(0) == sideText(ComparisonSide::Baseline) ? comparison.baseline
                                                                    : comparison.candidate)
          .push_back(std::move(std::get<Report>(stored)));
    }
    if (roundStep != StepOutcome::Done) return failure("cannot read", selectRounds.failure());
    found.push_back(std::move(comparison));
  }
  if (step != StepOutcome::Done) return failure("cannot read", select.failure());
  return std::vector<HistoryComparison>(found.rbegin(), found.rend());
}

std::variant<std::vector<HostRuns>, std::string> RunHistory::hosts() {
  if (store_ == nullptr) return std::vector<HostRuns>{};
  // Host names are capped in the query, so an overlong one arrives as null and is refused below.
  const auto select = store_->prepare(
      "SELECT " + cappedText("host") +
      ", count(*), min(utcSeconds), max(utcSeconds) FROM runs GROUP BY host ORDER BY host;");
  std::vector<HostRuns> found;
  StepOutcome step;
  while ((step = select->step()) == StepOutcome::Row) {
    // An instant column that is null becomes none rather than 0.
    const auto instant = [&](int column) {
      return select->isNull(column) ? std::nullopt : std::optional(select->wholeColumn(column));
    };
    if (select->isNull(0))
      return "history " + name_ + ": a recorded run is damaged: " + overlongWords("its host name");
    found.push_back({select->column(0), static_cast<std::size_t>(select->wholeColumn(1)),
                     instant(2), instant(3)});
  }
  if (step != StepOutcome::Done) return failure("cannot read", select->failure());
  return found;
}

std::size_t RunHistory::rowCount(const char* table) {
  if (store_ == nullptr) return 0;
  // The table name is pasted into the SQL, and its only callers pass runs and setups; a count that
  // fails reads as 0.
  const auto count = store_->prepare(std::string("SELECT count(*) FROM ") + table + ";");
  return count->step() == StepOutcome::Row ? static_cast<std::size_t>(count->wholeColumn(0)) : 0;
}

std::size_t RunHistory::runCount() {
  return rowCount("runs");
}

std::size_t RunHistory::setupCount() {
  return rowCount("setups");
}

}  // namespace keldoran

namespace keldoran {

std::optional<std::string> recordInHistory(const Report& report, const HistoryPlace& place) {
  // Opens with open's default access, then records under this machine's host name.
  auto opened = RunHistory::open(place);
  if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
  return std::get<RunHistory>(opened).record(report, thisHostName());
}

}  // namespace keldoran
