/*
 * Adapts one SQLite prepared statement to HistoryStatement. The constructor prepares it and keeps
 * the result code, step maps SQLite's codes to Row, Done or Failed, and the binders and column
 * readers work on the same handle. Parameters are bound from 1 and columns are read from 0.
 */
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "history/HistoryStatement.h"

namespace keldoran {

// A prepared statement of a SQLite history, finalised on every way out. It keeps SQLite's reason
// for its own failure: the handle's message is replaced by the next call, even a finalisation.
class SqliteStatement final : public HistoryStatement {
 public:
  SqliteStatement(sqlite3* db, const char* sql) {
    // On failure SQLite leaves s_ null, which both step and finalisation tolerate.
    status_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
    if (status_ != SQLITE_OK) failure_ = sqlite3_errmsg(db);
  }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement() override { sqlite3_finalize(s_); }

  bool ready() const override { return status_ == SQLITE_OK; }
  StepOutcome step() override {
    if (s_ == nullptr) return StepOutcome::Failed;  // failure() says why it was not prepared
    const int status = sqlite3_step(s_);
    if (status == SQLITE_ROW) return StepOutcome::Row;
    if (status == SQLITE_DONE) return StepOutcome::Done;
    failure_ = sqlite3_errmsg(sqlite3_db_handle(s_));
    return StepOutcome::Failed;
  }
  const std::string& failure() const override { return failure_; }
  void reset() override {
    sqlite3_reset(s_);
    // Because the bindings are cleared as well, a parameter left unbound for the next row is NULL
    // rather than the previous row's value.
    sqlite3_clear_bindings(s_);
  }

  void text(int index, std::string_view value) override {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view's storage need only last through
    // the call. text and bytes differ only in storing TEXT or BLOB.
    sqlite3_bind_text(s_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  void bytes(int index, std::string_view value) override {
    sqlite3_bind_blob(s_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  void number(int index, const std::optional<double>& value) override {
    if (value)
      sqlite3_bind_double(s_, index, *value);
    else
      sqlite3_bind_null(s_, index);
  }
  void whole(int index, const std::optional<std::int64_t>& value) override {
    if (value)
      sqlite3_bind_int64(s_, index, *value);
    else
      sqlite3_bind_null(s_, index);
  }

  std::string column(int index) const override {
    // Read as a blob, before its byte count, so embedded NULs survive. A NULL column and an empty
    // value both give an empty string; isNull tells them apart.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(s_, index));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(s_, index)))
                : std::string();
  }
  // A NULL column reads as 0 here, and as 0.0 below.
  std::int64_t wholeColumn(int index) const override { return sqlite3_column_int64(s_, index); }
  double numberColumn(int index) const override { return sqlite3_column_double(s_, index); }
  bool isNull(int index) const override { return sqlite3_column_type(s_, index) == SQLITE_NULL; }

 private:
  sqlite3_stmt* s_ = nullptr;
  int status_ = SQLITE_ERROR;
  std::string failure_;
};

}  // namespace keldoran
