#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "ScratchDirectory.h"

struct pg_conn;

namespace keldoran::test {

// Whether the server may skip waiting on the disk, as a test's can, or commits as a real one does.
enum class ServerDurability { Throwaway, Real };

// A throwaway PostgreSQL cluster made with initdb in a temporary folder and started with pg_ctl,
// reached by a Unix socket in that folder alone, so no port can clash; as root it runs as the
// postgres user, who owns the folder. Its superuser "keldoran" needs no password, every other
// user does. Stopped and removed with the object.
class PostgresServer {
 public:
  explicit PostgresServer(ServerDurability durability = ServerDurability::Throwaway);
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // Why the server could not be made or started, with its log; empty when it runs.
  const std::string& failure() const { return failure_; }

  // A new empty database's name.
  std::string freshDatabase();
  // The URL of a database of the cluster for a user, "name" or "name:password".
  std::string urlOf(const std::string& database, const std::string& user = "keldoran") const;
  // Runs statements in a database; on failure the server's reason.
  std::optional<std::string> run(const std::string& database, const std::string& sql) const;

  // Stops the server at once; a URL of it then finds nobody listening.
  void stop();

 private:
  std::string asOwner() const;

  ScratchDirectory scratch_;
  std::filesystem::path binaries_;
  std::string failure_;
  bool running_ = false;
  int databases_ = 0;
};

// A transaction held open in a session of its own with `sql` run in it (a table locked, say) until
// the object goes: what another program's statements must wait for.
class HeldTransaction {
 public:
  HeldTransaction(const PostgresServer& server, const std::string& database,
                  const std::string& sql);
  ~HeldTransaction();
  HeldTransaction(const HeldTransaction&) = delete;
  HeldTransaction& operator=(const HeldTransaction&) = delete;

  // Why it could not be begun; empty when it holds.
  const std::string& failure() const { return failure_; }

 private:
  pg_conn* connection_ = nullptr;
  std::string failure_;
};

}  // namespace keldoran::test
