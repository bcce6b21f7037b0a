#include "history/SqliteStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "history/SqliteStatement.h"

namespace keldoran {
namespace {

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

// octet_length as the server has it, which this SQLite lacks: a value's length in bytes, whatever
// bytes it holds (length stops a text at its first NUL).
void octetLength(sqlite3_context* context, int, sqlite3_value** values) {
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  sqlite3_result_int64(context, sqlite3_value_bytes(values[0]));
}

constexpr SqlDialect kSqlite{"INTEGER PRIMARY KEY", "INTEGER", "BLOB", "REAL",
                             "sqlite_schema",       '?',       true};

}  // namespace

std::variant<std::unique_ptr<SqliteStore>, std::string> SqliteStore::open(
    const std::filesystem::path& file, HistoryAccess access) {
  struct stat status {};
  if (access == HistoryAccess::Read) {
    if (stat(file.c_str(), &status) != 0) {
      if (errno != ENOENT) return std::string("cannot open: ") + std::strerror(errno);
      return std::unique_ptr<SqliteStore>();
    }
  } else {
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    if (error) return "cannot make its folder: " + error.message();
    if (stat(file.c_str(), &status) != 0) status.st_mode = S_IFREG;  // made below
  }
  // A FIFO or a device would hang or swallow the history: only a regular file is one.
  if (!S_ISREG(status.st_mode)) return std::string("cannot open: ") + kindOf(status.st_mode);
  const int flags = access == HistoryAccess::Read ? SQLITE_OPEN_READONLY
                                                  : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  // Without a handle (no memory for one) only the result code says why.
  if (db == nullptr) return std::string("cannot open: ") + sqlite3_errstr(opened);
  std::unique_ptr<SqliteStore> store(new SqliteStore(db));
  if (opened != SQLITE_OK) return std::string("cannot open: ") + sqlite3_errmsg(db);
  sqlite3_busy_timeout(db, kHistoryBusyTimeoutMilliseconds);
  const int octets = sqlite3_create_function_v2(
      db, "octet_length", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
      octetLength, nullptr, nullptr, nullptr);
  if (octets != SQLITE_OK) return std::string("cannot open: ") + sqlite3_errmsg(db);
  return store;
}

SqliteStore::~SqliteStore() {
  sqlite3_close_v2(db_);
}

const SqlDialect& SqliteStore::dialect() const {
  return kSqlite;
}

std::unique_ptr<HistoryStatement> SqliteStore::prepare(std::string_view portable) {
  return std::make_unique<SqliteStatement>(db_, sqlIn(kSqlite, portable).c_str());
}

std::optional<std::string> SqliteStore::execute(std::string_view portable) {
  // SQLite's reason is read before any other call on the handle can replace it.
  if (sqlite3_exec(db_, sqlIn(kSqlite, portable).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
    return std::nullopt;
  return std::string(sqlite3_errmsg(db_));
}

bool SqliteStore::inTransaction() {
  return sqlite3_get_autocommit(db_) == 0;
}

std::optional<std::string> SqliteStore::beginWrite() {
  return execute("BEGIN IMMEDIATE;");
}

void SqliteStore::reclaimSpace() {
  sqlite3_exec(db_, "VACUUM;", nullptr, nullptr, nullptr);
}

}  // namespace keldoran
