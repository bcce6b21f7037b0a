#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "history/HistoryStatement.h"

namespace keldoran {

// The words in which one database's SQL differs from the other's; the history's statements are
// written once, with `?N` parameters and these words in braces, and rendered by sqlIn.
struct SqlDialect {
  std::string_view key;     // {key}: an id the database numbers itself
  std::string_view whole;   // {whole}: a 64-bit integer
  std::string_view bytes;   // {bytes}
  std::string_view number;  // {number}: a double
  std::string_view tables;  // {tables}: a table of the tables' names, by its column `name`
  char parameterMark = '?';
  // Whether a column may hold a value of another type than its own, which reading must check.
  bool keepsAnyType = false;
};

// A statement of the history in the dialect's own words.
std::string sqlIn(const SqlDialect& dialect, std::string_view portable);

// The longest text the history keeps in a column of its own: a host's name, a program's path, a
// keldoran option, a verdict, the schema's version. A longer one is refused when recorded, and one
// found there is damage.
inline constexpr std::size_t kLongestHistoryText = 4096;

// A text column as a query reads it: its bytes when they are within kLongestHistoryText, else null,
// so that a text spoiled to any length never reaches the program whole. Every store has
// octet_length, which weighs a value without handing it over.
std::string cappedText(std::string_view column);

// What is wrong with a text, named as `what`, that exceeds kLongestHistoryText.
std::string overlongWords(std::string_view what);
// Why a text cannot be recorded in a column of its own, named as `what`; none when it can.
std::optional<std::string> overlongText(std::string_view what, std::string_view text);

// The database a history lives in: an embedded SQLite file or a PostgreSQL server. Each failure
// is the database's reason in one line.
class HistoryStore {
 public:
  virtual ~HistoryStore() = default;

  virtual const SqlDialect& dialect() const = 0;
  // A statement written as sqlIn takes it, prepared for as many runs as come.
  virtual std::unique_ptr<HistoryStatement> prepare(std::string_view portable) = 0;
  // Runs statements that give no rows we read, written as sqlIn takes them.
  virtual std::optional<std::string> execute(std::string_view portable) = 0;

  virtual bool inTransaction() = 0;
  // Begins a transaction that writes; SQLite's waits for another writer up to the busy timeout.
  virtual std::optional<std::string> beginWrite() = 0;
  // Within the write transaction, keeps other programs from making or changing the schema until
  // it ends, so that programs starting together migrate once.
  virtual std::optional<std::string> lockSchema() = 0;
  // Hands back the space an older schema's tables left, when no other program holds it.
  virtual void reclaimSpace() = 0;
};

}  // namespace keldoran
