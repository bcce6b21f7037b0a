#include "history/RunHistory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "history/SqliteStatement.h"
#include "history/StoredReport.h"
#include "report/UtcInstant.h"
#include "report/ReportFile.h"
#include "report/ReportReader.h"
#include "report/ReportWriter.h"

namespace keldoran {
namespace {

sqlite3* database(void* connection) {
  return static_cast<sqlite3*>(connection);
}

// Version 2: a run's instant in UTC for ordering and --since; each setup kept once; the report
// in bytes; an integer digest. Version 1 kept the whole report text and the local time per run.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS setups("
    " id INTEGER PRIMARY KEY, digest INTEGER NOT NULL UNIQUE, setup BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS runs("
    " id INTEGER PRIMARY KEY, host TEXT NOT NULL, utcSeconds INTEGER, runMode TEXT, clock TEXT,"
    " display TEXT, cpu REAL, video REAL, disk REAL, overall REAL,"
    " digest INTEGER NOT NULL UNIQUE, setupId INTEGER NOT NULL REFERENCES setups(id),"
    " run BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS runsByHostAndInstant ON runs(host, utcSeconds);";

constexpr const char* kVersionOneTablesRenamed =
    "DROP INDEX IF EXISTS runsByHostAndTime; DROP INDEX IF EXISTS runsByTime;"
    "ALTER TABLE runs RENAME TO runsOfVersionOne;";

std::optional<double> scoreOf(const Report& report, Workload workload) {
  const auto& test = report.test(workload);
  return test ? std::optional<double>(test->score) : std::nullopt;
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
    status_ = sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    owned_ = status_ == SQLITE_OK;
  }
  ~WriteTransaction() {
    if (owned_) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
  }
  bool began() const { return status_ == SQLITE_OK; }
  bool commit() {
    if (!owned_) return true;
    if (sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    owned_ = false;
    return true;
  }

 private:
  sqlite3* db_;
  int status_ = SQLITE_OK;
  bool owned_ = false;
};

// The version the file carries: 0 for a new file; none when it cannot be read (SQLite says why).
std::optional<int> storedVersion(sqlite3* db) {
  SqliteStatement hasMeta(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'meta';");
  if (!hasMeta.ready() || hasMeta.step() != SQLITE_ROW) return std::nullopt;
  if (hasMeta.wholeColumn(0) == 0) return 0;
  SqliteStatement version(db, "SELECT value FROM meta WHERE key = 'schemaVersion';");
  if (!version.ready()) return std::nullopt;
  const int step = version.step();
  if (step == SQLITE_DONE) return 0;
  if (step != SQLITE_ROW) return std::nullopt;
  return static_cast<int>(version.wholeColumn(0));
}

// Adds rows of runs, its statements prepared once for as many rows as come; the setup of a run is
// added once, whoever recorded it first.
class RunRows {
 public:
  explicit RunRows(sqlite3* db)
      : addSetup_(db, "INSERT OR IGNORE INTO setups(digest, setup) VALUES(?1, ?2);"),
        findSetup_(db, "SELECT id FROM setups WHERE digest = ?1;"),
        addRun_(db,
                "INSERT OR IGNORE INTO runs(host, utcSeconds, runMode, clock, display, cpu, video, "
                "disk, overall, digest, setupId, run) "
                "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12);") {}

  bool add(const Report& report, const std::string& host) {
    const nlohmann::json document = reportJson(report);
    return add(host, &report, storedReportOf(document), digestOf(document.dump()));
  }

  // `report` is none for a text kept as it was found, unreadable.
  bool add(const std::string& host, const Report* report, const StoredReport& stored,
           std::int64_t digest) {
    if (!addSetup_.ready() || !findSetup_.ready() || !addRun_.ready()) return false;
    addSetup_.reset();
    findSetup_.reset();
    addRun_.reset();
    const std::int64_t setupDigest = digestOf(stored.setup);
    addSetup_.whole(1, setupDigest);
    addSetup_.bytes(2, stored.setup);
    findSetup_.whole(1, setupDigest);
    if (addSetup_.step() != SQLITE_DONE || findSetup_.step() != SQLITE_ROW) return false;
    const std::int64_t setupId = findSetup_.wholeColumn(0);
    findSetup_.reset();  // an unfinished read would keep a table from being dropped
    addRun_.text(1, host);
    if (report != nullptr) {
      addRun_.whole(2, utcSecondsOf(report->dateTime));
      addRun_.text(3, report->runMode);
      addRun_.text(4, report->clock);
      addRun_.text(5, report->host.display);
      addRun_.number(6, scoreOf(*report, Workload::Processor));
      addRun_.number(7, scoreOf(*report, Workload::Video));
      addRun_.number(8, scoreOf(*report, Workload::Disk));
      addRun_.number(9, report->overall);
    }
    addRun_.whole(10, digest);
    addRun_.whole(11, setupId);
    addRun_.bytes(12, stored.run);
    return addRun_.step() == SQLITE_DONE;
  }

 private:
  SqliteStatement addSetup_;
  SqliteStatement findSetup_;
  SqliteStatement addRun_;
};

// Version 1 held each report's whole text: each is recorded anew, as importing it again would.
bool migrateFromVersionOne(sqlite3* db) {
  if (sqlite3_exec(db, kVersionOneTablesRenamed, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  SqliteStatement old(db, "SELECT host, report FROM runsOfVersionOne ORDER BY id;");
  if (!old.ready()) return false;
  RunRows rows(db);
  int step;
  while ((step = old.step()) == SQLITE_ROW) {
    const std::string text = old.column(1);
    const auto parsed = parseReport(text);
    const bool inserted =
        std::holds_alternative<Report>(parsed)
            ? rows.add(std::get<Report>(parsed), old.column(0))
            // Kept as it was, so the listing names it damaged instead of losing it.
            : rows.add(old.column(0), nullptr, {"{}", text}, digestOf(text));
    if (!inserted) return false;
  }
  return step == SQLITE_DONE &&
         sqlite3_exec(db, "DROP TABLE runsOfVersionOne;", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

std::optional<std::filesystem::path> historyPathOf(
    const std::string& setting, const std::function<const char*(const char*)>& environment) {
  if (setting == "off") return std::nullopt;
  if (!setting.empty()) return std::filesystem::path(setting);
  const char* dataHome = environment("XDG_DATA_HOME");
  if (dataHome != nullptr && *dataHome == '/')
    return std::filesystem::path(dataHome) / "keldoran" / "history.db";
  const char* home = environment("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return std::filesystem::path(home) / ".local" / "share" / "keldoran" / "history.db";
}

std::string thisHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

RunHistory::RunHistory(void* connection, std::filesystem::path file)
    : connection_(connection), file_(std::move(file)) {}

RunHistory::RunHistory(RunHistory&& other) noexcept
    : connection_(other.connection_), file_(std::move(other.file_)) {
  other.connection_ = nullptr;
}

RunHistory::~RunHistory() {
  if (connection_ != nullptr) sqlite3_close_v2(database(connection_));
}

std::string RunHistory::failure(const std::string& what) const {
  return "history " + file_.string() + ": " + what + ": " + sqlite3_errmsg(database(connection_));
}

std::variant<RunHistory, std::string> RunHistory::open(const std::filesystem::path& file) {
  const std::string named = "history " + file.string() + ": ";
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  if (error) return named + "cannot make its folder: " + error.message();
  // A FIFO or a device would hang or swallow the history: only a regular file is one.
  struct stat status {};
  if (stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    return named + "cannot open: " + kindOf(status.st_mode);
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                     nullptr);
  RunHistory history(db, file);
  if (opened != SQLITE_OK) return history.failure("cannot open");
  sqlite3_busy_timeout(db, kHistoryBusyTimeoutMilliseconds);
  auto version = storedVersion(db);
  if (!version) return history.failure("cannot open");
  if (*version == kHistorySchemaVersion) return history;  // reading needs no write lock

  WriteTransaction transaction(db);
  if (!transaction.began()) return history.failure("cannot open");
  version = storedVersion(db);  // another program may have made or migrated it meanwhile
  if (!version) return history.failure("cannot open");
  if (*version > kHistorySchemaVersion)
    return named + "made by a newer keldoran (schema " + std::to_string(*version) +
           ", this one knows up to " + std::to_string(kHistorySchemaVersion) + ")";
  if (*version == 1 && !migrateFromVersionOne(db))
    return history.failure("cannot bring schema 1 up to " + std::to_string(kHistorySchemaVersion));
  const std::string setVersion = "INSERT OR REPLACE INTO meta VALUES('schemaVersion', '" +
                                 std::to_string(kHistorySchemaVersion) + "');";
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, setVersion.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      !transaction.commit())
    return history.failure("cannot open");
  // The first version's pages are free now: hand them back, unless another program holds the file.
  if (*version == 1) sqlite3_exec(db, "VACUUM;", nullptr, nullptr, nullptr);
  return history;
}

std::optional<std::string> RunHistory::record(const Report& report, const std::string& host) {
  sqlite3* db = database(connection_);
  WriteTransaction transaction(db);
  if (!transaction.began() || !RunRows(db).add(report, host) || !transaction.commit())
    return failure("cannot record");
  return std::nullopt;
}

std::optional<std::string> RunHistory::recordAll(std::span<const Report> reports,
                                                 const std::string& host) {
  sqlite3* db = database(connection_);
  WriteTransaction transaction(db);
  if (!transaction.began()) return failure("cannot record");
  RunRows rows(db);
  for (const Report& report : reports)
    if (!rows.add(report, host)) return failure("cannot record");
  if (!transaction.commit()) return failure("cannot record");
  return std::nullopt;
}

std::variant<std::vector<RecordedRun>, std::string> RunHistory::query(const HistoryQuery& query) {
  sqlite3* db = database(connection_);
  // Only the runs shown are read, and of those only parts within the cap: typeof and length read
  // a stored value's header, not its bytes.
  const std::string bytes = "typeof(s.setup) = 'blob' AND typeof(r.run) = 'blob'";
  const std::string fits = "(" + bytes + " AND length(s.setup) + length(r.run) <= ?4)";
  const std::string sql = "SELECT r.host, " + bytes + ", " + fits + ", CASE WHEN " + fits +
                          " THEN s.setup END, CASE WHEN " + fits +
                          " THEN r.run END FROM runs r JOIN setups s ON s.id = r.setupId "
                          "WHERE r.host = ?1" +
                          (query.sinceUtcSeconds ? " AND r.utcSeconds >= ?2" : "") +
                          " ORDER BY r.utcSeconds DESC, r.id DESC LIMIT ?3;";
  SqliteStatement select(db, sql.c_str());
  if (!select.ready()) return failure("cannot read");
  select.text(1, query.host);
  if (query.sinceUtcSeconds) select.whole(2, query.sinceUtcSeconds);
  sqlite3_bind_int(select.get(), 3, query.last);
  sqlite3_bind_int64(select.get(), 4, static_cast<std::int64_t>(kLargestReportBytes));
  const std::string damaged = "history " + file_.string() + ": a recorded report is ";
  std::vector<RecordedRun> runs;
  int step;
  while ((step = select.step()) == SQLITE_ROW) {
    if (select.wholeColumn(1) == 0) return damaged + "damaged: not stored as bytes";
    if (select.wholeColumn(2) == 0)
      return damaged + "larger than " + std::to_string(kLargestReportBytes >> 20) +
             " MiB, too large for a report";
    const auto text = joinedReportText(select.column(3), select.column(4));
    auto parsed = text ? parseReport(*text) : std::string("not a report");
    if (auto* reason = std::get_if<std::string>(&parsed)) return damaged + "damaged: " + *reason;
    Report& report = std::get<Report>(parsed);
    runs.push_back({select.column(0), report.dateTime, std::move(report)});
  }
  if (step != SQLITE_DONE) return failure("cannot read");
  return std::vector<RecordedRun>(runs.rbegin(), runs.rend());
}

std::size_t RunHistory::runCount() {
  SqliteStatement count(database(connection_), "SELECT count(*) FROM runs;");
  if (!count.ready() || count.step() != SQLITE_ROW) return 0;
  return static_cast<std::size_t>(count.wholeColumn(0));
}

}  // namespace keldoran

namespace keldoran {

std::optional<std::string> recordInHistory(
    const Report& report, const std::string& setting,
    const std::function<const char*(const char*)>& environment) {
  const auto file = historyPathOf(setting, environment);
  if (!file) return std::nullopt;
  auto opened = RunHistory::open(*file);
  if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
  return std::get<RunHistory>(opened).record(report, thisHostName());
}

}  // namespace keldoran
