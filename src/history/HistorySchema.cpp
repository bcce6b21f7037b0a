#include "history/HistorySchema.h"

#include <sqlite3.h>

#include <string_view>

#include "history/RunRows.h"
#include "history/SqliteStatement.h"
#include "history/StoredReport.h"
#include "report/ReportReader.h"

namespace keldoran {
namespace {

// Version 4: interleaved comparisons, each kept once with its verdicts, its runs referring to it
// with their side. Version 3: a run's instant in UTC for ordering and --since; each setup kept
// once; both parts of a report in their compact form, split by the report's fields; an integer
// digest. Version 2 had the same tables, the parts as JSON split by a list of keys that left much
// of a run in its setup; version 1 kept the whole report text and the local time per run.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS setups("
    " id INTEGER PRIMARY KEY, digest INTEGER NOT NULL UNIQUE, setup BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS comparisons("
    " id INTEGER PRIMARY KEY, host TEXT NOT NULL, utcSeconds INTEGER NOT NULL,"
    " rounds INTEGER NOT NULL, option TEXT NOT NULL, baselineProgram TEXT NOT NULL,"
    " candidateProgram TEXT NOT NULL, cpuRatio REAL, cpuVerdict TEXT, videoRatio REAL,"
    " videoVerdict TEXT, diskRatio REAL, diskVerdict TEXT, overallRatio REAL, overallVerdict TEXT);"
    "CREATE TABLE IF NOT EXISTS runs("
    " id INTEGER PRIMARY KEY, host TEXT NOT NULL, utcSeconds INTEGER, runMode TEXT, clock TEXT,"
    " display TEXT, cpu REAL, video REAL, disk REAL, overall REAL,"
    " digest INTEGER NOT NULL UNIQUE, setupId INTEGER NOT NULL REFERENCES setups(id),"
    " run BLOB NOT NULL, comparisonId INTEGER REFERENCES comparisons(id), side TEXT);"
    "CREATE INDEX IF NOT EXISTS runsByHostAndInstant ON runs(host, utcSeconds);"
    "CREATE INDEX IF NOT EXISTS runsOfComparison ON runs(comparisonId);"
    "CREATE INDEX IF NOT EXISTS comparisonsByHostAndInstant ON comparisons(host, utcSeconds);";

// Version 3's runs stand as they are; each is no comparison's.
constexpr const char* kVersionThreeRunsLinked =
    "ALTER TABLE runs ADD COLUMN comparisonId INTEGER REFERENCES comparisons(id);"
    "ALTER TABLE runs ADD COLUMN side TEXT;";

constexpr const char* kVersionOneTablesRenamed =
    "DROP INDEX IF EXISTS runsByHostAndTime; DROP INDEX IF EXISTS runsByTime;"
    "ALTER TABLE runs RENAME TO runsOfVersionOne;";

constexpr const char* kVersionTwoTablesRenamed =
    "DROP INDEX IF EXISTS runsByHostAndInstant;"
    "ALTER TABLE runs RENAME TO runsOfVersionTwo; ALTER TABLE setups RENAME TO setupsOfVersionTwo;";

// Records one older run anew: a readable report in today's form, anything else as it was found,
// so that reading names it damaged instead of losing it.
std::optional<std::string> addOlderRun(RunRows& rows, const std::string& host,
                                       std::string_view text, std::int64_t digest) {
  const auto parsed = parseReport(text);
  if (const auto* report = std::get_if<Report>(&parsed)) return rows.add(*report, host, digest);
  return rows.addUnreadable(text, host, digest);
}

// Version 1 held each report's whole text: each is recorded anew, as importing it again would.
std::optional<std::string> migrateFromVersionOne(sqlite3* db) {
  if (auto failure = execute(db, kVersionOneTablesRenamed)) return failure;
  if (auto failure = execute(db, kSchema)) return failure;
  SqliteStatement old(db, "SELECT host, report FROM runsOfVersionOne ORDER BY id;");
  RunRows rows(db);
  int step;
  while ((step = old.step()) == SQLITE_ROW) {
    const std::string text = old.column(1);
    const auto parsed = parseReport(text);
    const auto failure = std::holds_alternative<Report>(parsed)
                             ? rows.add(std::get<Report>(parsed), old.column(0))
                             : rows.addUnreadable(text, old.column(0), digestOf(text));
    if (failure) return failure;
  }
  if (step != SQLITE_DONE) return old.failure();
  return execute(db, "DROP TABLE runsOfVersionOne;");
}

// What lies between an object's braces; none when the text is not braced.
std::optional<std::string_view> insideBraces(std::string_view text) {
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
  return text.substr(1, text.size() - 2);
}

// Version 2 kept a report as two JSON objects whose members together made its text.
std::optional<std::string> joinedReportText(std::string_view setup, std::string_view run) {
  const auto setupFields = insideBraces(setup);
  const auto runFields = insideBraces(run);
  if (!setupFields || !runFields) return std::nullopt;
  std::string text = "{";
  text += *setupFields;
  if (!setupFields->empty() && !runFields->empty()) text += ',';
  text += *runFields;
  return text + "}";
}

// Every version 2 run is read as that version did and recorded anew under its digest.
std::optional<std::string> migrateFromVersionTwo(sqlite3* db) {
  if (auto failure = execute(db, kVersionTwoTablesRenamed)) return failure;
  if (auto failure = execute(db, kSchema)) return failure;
  SqliteStatement old(db,
                      "SELECT r.host, s.setup, r.run, r.digest FROM runsOfVersionTwo r"
                      " LEFT JOIN setupsOfVersionTwo s ON s.id = r.setupId ORDER BY r.id;");
  RunRows rows(db);
  int step;
  while ((step = old.step()) == SQLITE_ROW) {
    const std::string run = old.column(2);
    const auto text = joinedReportText(old.column(1), run);
    if (auto failure = addOlderRun(rows, old.column(0), text ? *text : run, old.wholeColumn(3)))
      return failure;
  }
  if (step != SQLITE_DONE) return old.failure();
  return execute(db, "DROP TABLE runsOfVersionTwo; DROP TABLE setupsOfVersionTwo;");
}

}  // namespace

std::variant<std::int64_t, std::string> storedSchemaVersion(sqlite3* db) {
  SqliteStatement hasMeta(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'meta';");
  if (hasMeta.step() != SQLITE_ROW) return hasMeta.failure();
  if (hasMeta.wholeColumn(0) == 0) return std::int64_t{0};
  SqliteStatement version(db, "SELECT value FROM meta WHERE key = 'schemaVersion';");
  const int step = version.step();
  if (step == SQLITE_DONE) return std::int64_t{0};
  if (step != SQLITE_ROW) return version.failure();
  return version.wholeColumn(0);
}

std::optional<std::string> bringUpToDate(sqlite3* db, std::int64_t version) {
  if (version == 1) {
    if (auto failure = migrateFromVersionOne(db)) return failure;
  } else if (version == 2) {
    if (auto failure = migrateFromVersionTwo(db)) return failure;
  } else if (version == 3) {
    if (auto failure = execute(db, kVersionThreeRunsLinked)) return failure;
  }
  if (auto failure = execute(db, kSchema)) return failure;
  const std::string setVersion = "INSERT OR REPLACE INTO meta VALUES('schemaVersion', '" +
                                 std::to_string(kHistorySchemaVersion) + "');";
  return execute(db, setVersion.c_str());
}

}  // namespace keldoran
