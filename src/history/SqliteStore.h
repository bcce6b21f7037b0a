#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "history/HistoryAccess.h"
#include "history/HistoryStore.h"

struct sqlite3;

namespace keldoran {

// How long a run waits for another that is recording at the same moment.
inline constexpr int kHistoryBusyTimeoutMilliseconds = 5000;

// A history in an embedded SQLite file.
class SqliteStore final : public HistoryStore {
 public:
  // The file opened, read-only to read; to record, made with its folder. None when reading finds
  // no file. On failure what went wrong, such as "cannot open: a directory".
  static std::variant<std::unique_ptr<SqliteStore>, std::string> open(
      const std::filesystem::path& file, HistoryAccess access);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  const SqlDialect& dialect() const override;
  std::unique_ptr<HistoryStatement> prepare(std::string_view portable) override;
  std::optional<std::string> execute(std::string_view portable) override;
  bool inTransaction() override;
  std::optional<std::string> beginWrite() override;
  // SQLite's write transaction already holds the whole file.
  std::optional<std::string> lockSchema() override { return std::nullopt; }
  void reclaimSpace() override;

 private:
  explicit SqliteStore(sqlite3* db) : db_(db) {}

  sqlite3* db_;
};

}  // namespace keldoran
