#pragma once

#include <memory>
#include <string>
#include <variant>

#include "history/HistoryAccess.h"
#include "history/HistoryStore.h"

struct pg_conn;

namespace keldoran {

// How long a run waits for a server that does not answer, unless its URL says otherwise.
inline constexpr int kServerConnectTimeoutSeconds = 5;
// How long the server may take over one statement, unless the URL's options say otherwise: a
// server that takes the connection and then never finishes (a lock held elsewhere) ends the wait.
inline constexpr int kServerStatementTimeoutSeconds = 30;

// A history on a PostgreSQL server, which many machines record into at once.
class PostgresStore final : public HistoryStore {
 public:
  // Connected as libpq connects (the URL, then ~/.pgpass, PGPASSWORD and the other PG variables);
  // a connection to read is read-only. On failure libpq's reason in one line, no password in it.
  static std::variant<std::unique_ptr<PostgresStore>, std::string> connect(const std::string& url,
                                                                           HistoryAccess access);
  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  const SqlDialect& dialect() const override;
  std::unique_ptr<HistoryStatement> prepare(std::string_view portable) override;
  std::optional<std::string> execute(std::string_view portable) override;
  bool inTransaction() override;
  std::optional<std::string> beginWrite() override;
  std::optional<std::string> lockSchema() override;
  // The server reclaims space itself.
  void reclaimSpace() override {}

 private:
  explicit PostgresStore(pg_conn* connection) : connection_(connection) {}

  pg_conn* connection_;
};

}  // namespace keldoran
