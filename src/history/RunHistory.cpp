#include "history/RunHistory.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

#include "report/ReportReader.h"
#include "report/ReportWriter.h"

namespace keldoran {
namespace {

sqlite3* database(void* connection) {
  return static_cast<sqlite3*>(connection);
}

// A stable digest of a report's text, so one report imported twice is one row.
std::string digestOf(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const unsigned char byte : text) hash = (hash ^ byte) * 0x100000001b3ULL;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(digits) + "-" + std::to_string(text.size());
}

// A prepared statement, finalised on every way out.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { status_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Statement() { sqlite3_finalize(s_); }
  bool ready() const { return status_ == SQLITE_OK; }
  sqlite3_stmt* get() const { return s_; }
  void text(int index, const std::string& value) {
    sqlite3_bind_text(s_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  void number(int index, const std::optional<double>& value) {
    if (value) sqlite3_bind_double(s_, index, *value);
    else sqlite3_bind_null(s_, index);
  }
  std::string column(int index) const {
    const auto* data = sqlite3_column_text(s_, index);
    return data ? reinterpret_cast<const char*>(data) : "";
  }

 private:
  sqlite3_stmt* s_ = nullptr;
  int status_ = SQLITE_ERROR;
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS runs("
    " id INTEGER PRIMARY KEY, host TEXT NOT NULL, dateTime TEXT NOT NULL, runMode TEXT,"
    " clock TEXT, display TEXT, cpu REAL, video REAL, disk REAL, overall REAL,"
    " digest TEXT NOT NULL UNIQUE, report TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS runsByHostAndTime ON runs(host, dateTime);"
    "CREATE INDEX IF NOT EXISTS runsByTime ON runs(dateTime);";

std::optional<double> scoreOf(const Report& report, Workload workload) {
  const auto& test = report.test(workload);
  return test ? std::optional<double>(test->score) : std::nullopt;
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
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  if (error) return "history " + file.string() + ": cannot make its folder: " + error.message();
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                     nullptr);
  RunHistory history(db, file);
  if (opened != SQLITE_OK) return history.failure("cannot open");
  sqlite3_busy_timeout(db, kHistoryBusyTimeoutMilliseconds);
  if (sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK)
    return history.failure("cannot open");
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string why = history.failure("cannot open");
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return why;
  }
  Statement version(db, "SELECT value FROM meta WHERE key = 'schemaVersion';");
  int stored = 0;
  if (version.ready() && sqlite3_step(version.get()) == SQLITE_ROW)
    stored = sqlite3_column_int(version.get(), 0);
  if (stored > kHistorySchemaVersion) {
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return "history " + file.string() + ": made by a newer keldoran (schema " +
           std::to_string(stored) + ", this one knows up to " +
           std::to_string(kHistorySchemaVersion) + ")";
  }
  if (stored < kHistorySchemaVersion) {
    const std::string set = "INSERT OR REPLACE INTO meta VALUES('schemaVersion', '" +
                            std::to_string(kHistorySchemaVersion) + "');";
    if (sqlite3_exec(db, set.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      const std::string why = history.failure("cannot open");
      sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
      return why;
    }
  }
  if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string why = history.failure("cannot open");
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return why;
  }
  return history;
}

std::optional<std::string> RunHistory::record(const Report& report, const std::string& host) {
  sqlite3* db = database(connection_);
  const std::string text = reportJson(report).dump();  // compact: a history holds many
  Statement insert(db,
                   "INSERT OR IGNORE INTO runs(host, dateTime, runMode, clock, display, cpu, "
                   "video, disk, overall, digest, report) VALUES(?,?,?,?,?,?,?,?,?,?,?);");
  if (!insert.ready()) return failure("cannot record");
  insert.text(1, host);
  insert.text(2, report.dateTime);
  insert.text(3, report.runMode);
  insert.text(4, report.clock);
  insert.text(5, report.host.display);
  insert.number(6, scoreOf(report, Workload::Processor));
  insert.number(7, scoreOf(report, Workload::Video));
  insert.number(8, scoreOf(report, Workload::Disk));
  insert.number(9, report.overall);
  insert.text(10, digestOf(text));
  insert.text(11, text);
  if (sqlite3_step(insert.get()) != SQLITE_DONE) return failure("cannot record");
  return std::nullopt;
}

std::optional<std::string> RunHistory::recordAll(std::span<const Report> reports,
                                                 const std::string& host) {
  sqlite3* db = database(connection_);
  if (sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK)
    return failure("cannot record");
  for (const Report& report : reports) {
    if (auto error = record(report, host)) {
      sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
      return error;
    }
  }
  if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string why = failure("cannot record");
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return why;
  }
  return std::nullopt;
}

std::variant<std::vector<RecordedRun>, std::string> RunHistory::query(const HistoryQuery& query) {
  sqlite3* db = database(connection_);
  Statement select(db,
                   "SELECT host, dateTime, report FROM runs WHERE (?1 = '' OR host = ?1) AND "
                   "dateTime >= ?2 ORDER BY dateTime DESC, id DESC LIMIT ?3;");
  if (!select.ready()) return failure("cannot read");
  select.text(1, query.host);
  select.text(2, query.since);
  sqlite3_bind_int(select.get(), 3, query.last);
  std::vector<RecordedRun> runs;
  int step;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
    auto parsed = parseReport(select.column(2));
    if (auto* reason = std::get_if<std::string>(&parsed))
      return "history " + file_.string() + ": a recorded report is damaged: " + *reason;
    runs.push_back({select.column(0), select.column(1), std::move(std::get<Report>(parsed))});
  }
  if (step != SQLITE_DONE) return failure("cannot read");
  return std::vector<RecordedRun>(runs.rbegin(), runs.rend());
}

std::size_t RunHistory::runCount() {
  Statement count(database(connection_), "SELECT count(*) FROM runs;");
  if (!count.ready() || sqlite3_step(count.get()) != SQLITE_ROW) return 0;
  return static_cast<std::size_t>(sqlite3_column_int64(count.get(), 0));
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
