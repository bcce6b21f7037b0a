#include "history/RunHistory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/Verify.h"
#include "history/RunRows.h"
#include "history/SqliteStatement.h"
#include "history/StoredReport.h"
#include "report/ReportFile.h"

namespace keldoran {
namespace {

sqlite3* database(void* connection) {
  return static_cast<sqlite3*>(connection);
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

// A write transaction of its own unless the caller's is open, rolled back unless committed; it
// waits for another program's write up to the busy timeout.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db) : db_(db) {
    if (sqlite3_get_autocommit(db_) == 0) return;  // the caller's transaction holds everything
    failure_ = execute(db_, "BEGIN IMMEDIATE;");
    owned_ = !failure_;
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  ~WriteTransaction() {
    if (owned_) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
  }

  // Why it could not begin; none when it began.
  const std::optional<std::string>& failure() const { return failure_; }

  std::optional<std::string> commit() {
    if (!owned_) return std::nullopt;
    if (auto failure = execute(db_, "COMMIT;")) return failure;
    owned_ = false;
    return std::nullopt;
  }

 private:
  sqlite3* db_;
  std::optional<std::string> failure_;
  bool owned_ = false;
};

}  // namespace

std::string thisHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

RunHistory::RunHistory(void* connection, std::filesystem::path file)
    : connection_(connection), file_(std::move(file)) {}

RunHistory::RunHistory(RunHistory&& other) noexcept
    : connection_(other.connection_), file_(std::move(other.file_)), fileFound_(other.fileFound_) {
  other.connection_ = nullptr;
}

RunHistory::~RunHistory() {
  if (connection_ != nullptr) sqlite3_close_v2(database(connection_));
}

std::string RunHistory::failure(const std::string& what, const std::string& reason) const {
  return "history " + file_.string() + ": " + what + ": " + reason;
}

std::variant<RunHistory, std::string> RunHistory::open(const std::filesystem::path& file,
                                                       HistoryAccess access) {
  const std::string named = "history " + file.string() + ": ";
  const auto newer = [&named](std::int64_t found) {
    return named + "made by a newer keldoran (schema " + std::to_string(found) +
           ", this one knows up to " + std::to_string(kHistorySchemaVersion) + ")";
  };
  if (access == HistoryAccess::Read) {
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) {
      if (errno != ENOENT) return named + "cannot open: " + std::strerror(errno);
      RunHistory missing(nullptr, file);
      missing.fileFound_ = false;
      return missing;
    }
    if (!S_ISREG(status.st_mode)) return named + "cannot open: " + kindOf(status.st_mode);
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (db == nullptr) return named + "cannot open: " + sqlite3_errstr(opened);
    RunHistory history(db, file);
    if (opened != SQLITE_OK) return history.failure("cannot open", sqlite3_errmsg(db));
    sqlite3_busy_timeout(db, kHistoryBusyTimeoutMilliseconds);
    const auto version = storedSchemaVersion(db);
    if (auto* reason = std::get_if<std::string>(&version))
      return history.failure("cannot open", *reason);
    const std::int64_t found = std::get<std::int64_t>(version);
    if (found == kHistorySchemaVersion) return history;
    if (found > kHistorySchemaVersion) return newer(found);
    if (found == 0) return RunHistory(nullptr, file);  // a file without tables holds no runs
    // An older schema is read only once it is brought up to date, as recording would.
  }
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  if (error) return named + "cannot make its folder: " + error.message();
  // A FIFO or a device would hang or swallow the history: only a regular file is one.
  struct stat status {};
  if (stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    return named + "cannot open: " + kindOf(status.st_mode);
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(
      file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Without a handle (no memory for one) only the result code says why.
  if (db == nullptr) return named + "cannot open: " + sqlite3_errstr(opened);
  RunHistory history(db, file);
  if (opened != SQLITE_OK) return history.failure("cannot open", sqlite3_errmsg(db));
  sqlite3_busy_timeout(db, kHistoryBusyTimeoutMilliseconds);
  auto version = storedSchemaVersion(db);
  if (auto* reason = std::get_if<std::string>(&version))
    return history.failure("cannot open", *reason);
  if (std::get<std::int64_t>(version) == kHistorySchemaVersion)
    return history;  // reading needs no write lock

  WriteTransaction transaction(db);
  if (transaction.failure()) return history.failure("cannot open", *transaction.failure());
  version = storedSchemaVersion(db);  // another program may have made or migrated it meanwhile
  if (auto* reason = std::get_if<std::string>(&version))
    return history.failure("cannot open", *reason);
  const std::int64_t found = std::get<std::int64_t>(version);
  if (found > kHistorySchemaVersion) return newer(found);
  if (auto reason = bringUpToDate(db, found)) {
    if (found == 0) return history.failure("cannot open", *reason);
    return history.failure("cannot bring schema " + std::to_string(found) + " up to " +
                               std::to_string(kHistorySchemaVersion),
                           *reason);
  }
  if (auto reason = transaction.commit()) return history.failure("cannot open", *reason);
  // An older version's pages are free now: hand them back, unless another program holds the file.
  if (found != 0) sqlite3_exec(db, "VACUUM;", nullptr, nullptr, nullptr);
  return history;
}

std::optional<std::string> RunHistory::record(const Report& report, const std::string& host) {
  auto outcome = recordAll(std::span(&report, 1), host);
  if (auto* reason = std::get_if<std::string>(&outcome)) return std::move(*reason);
  return std::nullopt;
}

std::variant<RecordCounts, std::string> RunHistory::recordAll(std::span<const Report> reports,
                                                              const std::string& host) {
  verify(connection_ != nullptr, "a history is recorded into only when opened to record");
  sqlite3* db = database(connection_);
  WriteTransaction transaction(db);
  if (transaction.failure()) return failure("cannot record", *transaction.failure());
  RunRows rows(db);
  for (const Report& report : reports)
    if (auto reason = rows.add(report, host)) return failure("cannot record", *reason);
  if (auto reason = transaction.commit()) return failure("cannot record", *reason);
  return RecordCounts{rows.addedCount(), reports.size() - rows.addedCount()};
}

namespace {

// The columns that read a stored report, only where its parts are bytes within the cap (?4):
// typeof and length read a stored value's header, not its bytes. Then its instant.
const std::string kStoredBytes = "typeof(s.setup) = 'blob' AND typeof(r.run) = 'blob'";
const std::string kStoredFits = "(" + kStoredBytes + " AND length(s.setup) + length(r.run) <= ?4)";
const std::string kStoredColumns = kStoredBytes + ", " + kStoredFits + ", CASE WHEN " +
                                   kStoredFits + " THEN s.setup END, CASE WHEN " + kStoredFits +
                                   " THEN r.run END, r.utcSeconds";

// The report of a row whose stored columns start at `first`; on damage, the line naming the file.
std::variant<Report, std::string> storedRunOf(const SqliteStatement& row, int first,
                                              const std::filesystem::path& file) {
  const std::string damaged = "history " + file.string() + ": a recorded report is ";
  if (row.wholeColumn(first) == 0) return damaged + "damaged: not stored as bytes";
  if (row.wholeColumn(first + 1) == 0)
    return damaged + "larger than " + std::to_string(kLargestReportBytes >> 20) +
           " MiB, too large for a report";
  const std::optional<std::int64_t> instant =
      row.isNull(first + 4) ? std::nullopt : std::optional(row.wholeColumn(first + 4));
  auto stored = reportOfStored(row.column(first + 2), row.column(first + 3), instant);
  if (auto* reason = std::get_if<std::string>(&stored)) return damaged + "damaged: " + *reason;
  return stored;
}

// A comparison's scores in the order of its columns: the workloads, then the overall.
constexpr std::array<const char*, kWorkloadCount + 1> kComparisonScoreColumns{"cpu", "video",
                                                                              "disk", "overall"};
static_assert(indexOf(Workload::Processor) == 0 && indexOf(Workload::Disk) == 2);

}  // namespace

std::variant<RecordCounts, std::string> RunHistory::recordComparison(
    const HistoryComparison& comparison, const std::string& host) {
  verify(connection_ != nullptr, "a history is recorded into only when opened to record");
  sqlite3* db = database(connection_);
  WriteTransaction transaction(db);
  if (transaction.failure()) return failure("cannot record", *transaction.failure());
  SqliteStatement add(
      db,
      "INSERT INTO comparisons(host, utcSeconds, rounds, option, baselineProgram,"
      " candidateProgram, cpuRatio, cpuVerdict, videoRatio, videoVerdict, diskRatio,"
      " diskVerdict, overallRatio, overallVerdict)"
      " VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14);");
  add.text(1, host);
  add.whole(2, comparison.utcSeconds);
  add.whole(3, comparison.rounds);
  add.text(4, comparison.option);
  add.text(5, comparison.baselineProgram);
  add.text(6, comparison.candidateProgram);
  for (std::size_t score = 0; score < comparison.scores.size(); ++score) {
    const auto& outcome = comparison.scores[score];
    if (!outcome) continue;
    const int column = 7 + 2 * static_cast<int>(score);
    add.number(column, outcome->ratio);
    add.text(column + 1, outcome->verdict);
  }
  if (add.step() != SQLITE_DONE) return failure("cannot record", add.failure());
  const std::int64_t id = sqlite3_last_insert_rowid(db);
  RunRows rows(db);
  std::size_t given = 0;
  for (const ComparisonSide side : {ComparisonSide::Baseline, ComparisonSide::Candidate}) {
    const auto& reports =
        side == ComparisonSide::Baseline ? comparison.baseline : comparison.candidate;
    for (const Report& report : reports) {
      if (auto reason = rows.add(report, host, ComparisonLink{id, side}))
        return failure("cannot record", *reason);
      ++given;
    }
  }
  if (auto reason = transaction.commit()) return failure("cannot record", *reason);
  return RecordCounts{rows.addedCount(), given - rows.addedCount()};
}

std::variant<std::vector<RecordedRun>, std::string> RunHistory::query(const HistoryQuery& query) {
  if (connection_ == nullptr) return std::vector<RecordedRun>{};
  sqlite3* db = database(connection_);
  // Only the runs shown are read, and of those only parts within the cap.
  const std::string sql = "SELECT r.host, " + kStoredColumns +
                          " FROM runs r JOIN setups s ON s.id = r.setupId"
                          " WHERE r.host = ?1 AND r.comparisonId IS NULL" +
                          (query.sinceUtcSeconds ? " AND r.utcSeconds >= ?2" : "") +
                          " ORDER BY r.utcSeconds DESC, r.id DESC LIMIT ?3;";
  SqliteStatement select(db, sql.c_str());
  select.text(1, query.host);
  if (query.sinceUtcSeconds) select.whole(2, query.sinceUtcSeconds);
  select.whole(3, query.last);
  select.whole(4, static_cast<std::int64_t>(kLargestReportBytes));
  std::vector<RecordedRun> runs;
  int step;
  while ((step = select.step()) == SQLITE_ROW) {
    auto stored = storedRunOf(select, 1, file_);
    if (auto* reason = std::get_if<std::string>(&stored)) return std::move(*reason);
    Report& report = std::get<Report>(stored);
    runs.push_back({select.column(0), report.dateTime, std::move(report)});
  }
  if (step != SQLITE_DONE) return failure("cannot read", select.failure());
  return std::vector<RecordedRun>(runs.rbegin(), runs.rend());
}

std::variant<std::vector<HistoryComparison>, std::string> RunHistory::comparisons(
    const HistoryQuery& query) {
  if (connection_ == nullptr) return std::vector<HistoryComparison>{};
  sqlite3* db = database(connection_);
  std::string columns;
  for (const char* score : kComparisonScoreColumns)
    columns += std::string(", ") + score + "Ratio, " + score + "Verdict";
  const std::string sql =
      "SELECT id, host, utcSeconds, rounds, option, baselineProgram, candidateProgram" + columns +
      " FROM comparisons WHERE host = ?1" + (query.sinceUtcSeconds ? " AND utcSeconds >= ?2" : "") +
      " ORDER BY utcSeconds DESC, id DESC LIMIT ?3;";
  SqliteStatement select(db, sql.c_str());
  select.text(1, query.host);
  if (query.sinceUtcSeconds) select.whole(2, query.sinceUtcSeconds);
  select.whole(3, query.last);
  const std::string rounds = "SELECT r.side, " + kStoredColumns +
                             " FROM runs r JOIN setups s ON s.id = r.setupId"
                             " WHERE r.comparisonId = ?1 ORDER BY r.utcSeconds, r.id;";
  SqliteStatement selectRounds(db, rounds.c_str());
  std::vector<HistoryComparison> found;
  int step;
  while ((step = select.step()) == SQLITE_ROW) {
    HistoryComparison comparison;
    comparison.host = select.column(1);
    comparison.utcSeconds = select.wholeColumn(2);
    comparison.rounds = static_cast<int>(select.wholeColumn(3));
    comparison.option = select.column(4);
    comparison.baselineProgram = select.column(5);
    comparison.candidateProgram = select.column(6);
    for (std::size_t score = 0; score < comparison.scores.size(); ++score) {
      const int column = 7 + 2 * static_cast<int>(score);
      if (select.isNull(column)) continue;
      comparison.scores[score] =
          ComparisonScore{select.numberColumn(column), select.column(column + 1)};
    }
    selectRounds.reset();
    selectRounds.whole(1, select.wholeColumn(0));
    selectRounds.whole(4, static_cast<std::int64_t>(kLargestReportBytes));
    int roundStep;
    while ((roundStep = selectRounds.step()) == SQLITE_ROW) {
      auto stored = storedRunOf(selectRounds, 1, file_);
      if (auto* reason = std::get_if<std::string>(&stored)) return std::move(*reason);
      (selectRounds.column(0) == sideText(ComparisonSide::Baseline) ? comparison.baseline
                                                                    : comparison.candidate)
          .push_back(std::move(std::get<Report>(stored)));
    }
    if (roundStep != SQLITE_DONE) return failure("cannot read", selectRounds.failure());
    found.push_back(std::move(comparison));
  }
  if (step != SQLITE_DONE) return failure("cannot read", select.failure());
  return std::vector<HistoryComparison>(found.rbegin(), found.rend());
}

std::size_t RunHistory::runCount() {
  if (connection_ == nullptr) return 0;
  SqliteStatement count(database(connection_), "SELECT count(*) FROM runs;");
  return count.step() == SQLITE_ROW ? static_cast<std::size_t>(count.wholeColumn(0)) : 0;
}

std::size_t RunHistory::setupCount() {
  if (connection_ == nullptr) return 0;
  SqliteStatement count(database(connection_), "SELECT count(*) FROM setups;");
  return count.step() == SQLITE_ROW ? static_cast<std::size_t>(count.wholeColumn(0)) : 0;
}

}  // namespace keldoran

namespace keldoran {

std::optional<std::string> recordInHistory(const Report& report,
                                           const std::filesystem::path& file) {
  auto opened = RunHistory::open(file);
  if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
  return std::get<RunHistory>(opened).record(report, thisHostName());
}

}  // namespace keldoran
