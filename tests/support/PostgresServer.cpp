/*
 * Builds a private PostgreSQL cluster for tests in a scratch folder. It picks the newest installed
 * server, runs initdb, rewrites pg_hba.conf and starts the server with pg_ctl on a Unix socket
 * only. Every step that fails stores a reason in `failure_` and leaves `running_` false, so `stop`
 * and the destructor do nothing. Connections go through libpq: `run` opens one session per call,
 * and HeldTransaction keeps its own session open with an uncommitted transaction until it is
 * destroyed.
 */
#include "PostgresServer.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "ShellRun.h"

namespace keldoran::test {
namespace {

namespace fs = std::filesystem;

// The newest installed server's programs: Debian keeps each major version apart.
fs::path serverBinaries() {
  fs::path newest;
  int newestVersion = -1;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
    const std::string name = entry.path().filename().string();
    // A name that does not start with digits reads as 0, so numbered versions win over it.
    const int version = std::atoi(name.c_str());
    // The error_code overloads keep a missing /usr/lib/postgresql from throwing; the loop simply
    // finds nothing and returns an empty path.
    if (version > newestVersion && fs::exists(entry.path() / "bin" / "initdb", error)) {
      newestVersion = version;
      newest = entry.path() / "bin";
    }
  }
  return newest;
}

// Settings for a test server: no TCP, its socket beside its data; a throwaway one never waits on
// the disk.
std::string serverOptions(const fs::path& socketDirectory, ServerDurability durability) {
  // An empty listen_addresses turns TCP off, so the socket in the given folder is the only way in.
  return "-c listen_addresses='' -c unix_socket_directories='" + socketDirectory.string() + "'" +
         (durability == ServerDurability::Throwaway
              ? " -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
              : "");
}

}  // namespace

PostgresServer::PostgresServer(ServerDurability durability) : binaries_(serverBinaries()) {
  if (binaries_.empty()) {
    failure_ = "no PostgreSQL server in /usr/lib/postgresql/*/bin (make setup installs it)";
    return;
  }
  // As root, the commands run through runuser as postgres, which must own the scratch folder to
  // create the cluster in it.
  if (geteuid() == 0) {
    const passwd* owner = getpwnam("postgres");
    if (owner == nullptr || chown(scratch_.path().c_str(), owner->pw_uid, owner->pw_gid) != 0) {
      failure_ = "no postgres user to own the cluster";
      return;
    }
  }
  const std::string data = (scratch_.path() / "data").string();
  const std::string log = (scratch_.path() / "server.log").string();
  // initdb's -N skips syncing the new files to disk, and --no-locale keeps sorting independent of
  // the machine's locale.
  const auto made =
      runShell(scratch_.path(), asOwner() + "'" + (binaries_ / "initdb").string() + "' -D '" +
                                    data + "' -U keldoran -A trust -E UTF8 --no-locale -N");
  if (made.exitStatus != 0) {
    failure_ = "initdb failed: " + made.errors;
    return;
  }
  // Its own superuser comes in on trust; any other user shows a password, as on a real server.
  std::ofstream(scratch_.path() / "data" / "pg_hba.conf")
      << "local all keldoran trust\nlocal all all scram-sha-256\n";
  // pg_ctl polls the server until it accepts connections.
  const auto started =
      runShell(scratch_.path(), asOwner() + "'" + (binaries_ / "pg_ctl").string() + "' -D '" +
                                    data + "' -l '" + log + "' -w -t 600 -o \"" +
                                    serverOptions(scratch_.path(), durability) + "\" start");
  // pg_ctl's -w waits for the server to accept connections, for up to 600 seconds given by -t; the
  // server log is added to the failure so its reason shows.
  running_ = started.exitStatus == 0;
  if (!running_)
    failure_ = "pg_ctl start failed: " + started.errors + ScratchDirectory::contentOf(log);
}

PostgresServer::~PostgresServer() {
  stop();
}

std::string PostgresServer::asOwner() const {
  return geteuid() == 0 ? "runuser -u postgres -- " : "";
}

void PostgresServer::stop() {
  // Guarded so that a second stop, or the destructor after an explicit stop, runs nothing.
  if (!running_) return;
  // Immediate mode stops without waiting for open sessions to end.
  runShell(scratch_.path(), asOwner() + "'" + (binaries_ / "pg_ctl").string() + "' -D '" +
                                (scratch_.path() / "data").string() + "' -m immediate -w stop");
  running_ = false;
}

std::string PostgresServer::urlOf(const std::string& database, const std::string& user) const {
  // A host that is a folder path makes libpq use the Unix socket in it; a `user` of
  // "name:password" fills the URL's user and password part.
  return "postgresql://" + user + "@/" + database + "?host=" + scratch_.path().string();
}

std::optional<std::string> PostgresServer::run(const std::string& database,
                                               const std::string& sql) const {
  const std::unique_ptr<PGconn, decltype(&PQfinish)> connection(
      PQconnectdb(urlOf(database).c_str()), PQfinish);
  // A failed connection returns libpq's message; the unique_ptr still closes the connection
  // object.
  if (PQstatus(connection.get()) != CONNECTION_OK) return PQerrorMessage(connection.get());
  const std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()),
                                                             PQclear);
  const ExecStatusType status = PQresultStatus(result.get());
  // Only command-ok and rows-returned count as success; for several statements in one string, only
  // the last result is checked.
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return std::nullopt;
  return PQresultErrorMessage(result.get());
}

std::string PostgresServer::freshDatabase() {
  // Names count up from history1, so each call in one server gives a name not used before.
  const std::string name = "history" + std::to_string(++databases_);
  // A failed CREATE is stored in `failure_`, but the name is still returned.
  if (const auto failure = run("postgres", "CREATE DATABASE " + name + ";")) failure_ = *failure;
  return name;
}

HeldTransaction::HeldTransaction(const PostgresServer& server, const std::string& database,
                                 const std::string& sql)
    : connection_(PQconnectdb(server.urlOf(database).c_str())) {
  if (PQstatus(connection_) != CONNECTION_OK) {
    failure_ = PQerrorMessage(connection_);
    return;
  }
  const std::unique_ptr<PGresult, decltype(&PQclear)> result(
      PQexec(connection_, ("BEGIN; " + sql).c_str()), PQclear);
  if (PQresultStatus(result.get()) != PGRES_COMMAND_OK &&
      PQresultStatus(result.get()) != PGRES_TUPLES_OK)
    failure_ = PQresultErrorMessage(result.get());
}

HeldTransaction::~HeldTransaction() {
  // Closing the session ends the open transaction without committing it, which releases what it
  // held.
  PQfinish(connection_);
}

}  // namespace keldoran::test
