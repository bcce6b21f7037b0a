#include "history/HistorySchema.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "base/VisibleText.h"
#include "history/RunRows.h"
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
    " id {key}, digest {whole} NOT NULL UNIQUE, setup {bytes} NOT NULL);"
    "CREATE TABLE IF NOT EXISTS comparisons("
    " id {key}, host TEXT NOT NULL, utcSeconds {whole} NOT NULL,"
    " rounds {whole} NOT NULL, option TEXT NOT NULL, baselineProgram TEXT NOT NULL,"
    " candidateProgram TEXT NOT NULL, cpuRatio {number}, cpuVerdict TEXT, videoRatio {number},"
    " videoVerdict TEXT, diskRatio {number}, diskVerdict TEXT, overallRatio {number},"
    " overallVerdict TEXT);"
    "CREATE TABLE IF NOT EXISTS runs("
    " id {key}, host TEXT NOT NULL, utcSeconds {whole}, runMode TEXT, clock TEXT,"
    " display TEXT, cpu {number}, video {number}, disk {number}, overall {number},"
    " digest {whole} NOT NULL UNIQUE, setupId {whole} NOT NULL REFERENCES setups(id),"
    " run {bytes} NOT NULL, comparisonId {whole} REFERENCES comparisons(id), side TEXT);"
    "CREATE INDEX IF NOT EXISTS runsByHostAndInstant ON runs(host, utcSeconds);"
    "CREATE INDEX IF NOT EXISTS runsOfComparison ON runs(comparisonId);"
    "CREATE INDEX IF NOT EXISTS comparisonsByHostAndInstant ON comparisons(host, utcSeconds);";

// Version 3's runs stand as they are; each is no comparison's.
constexpr const char* kVersionThreeRunsLinked =
    "ALTER TABLE runs ADD COLUMN comparisonId {whole} REFERENCES comparisons(id);"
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
std::optional<std::string> migrateFromVersionOne(HistoryStore& store) {
  if (auto failure = store.execute(kVersionOneTablesRenamed)) return failure;
  if (auto failure = store.execute(kSchema)) return failure;
  const auto old = store.prepare("SELECT host, report FROM runsOfVersionOne ORDER BY id;");
  RunRows rows(store);
  StepOutcome step;
  while ((step = old->step()) == StepOutcome::Row) {
    const std::string text = old->column(1);
    const auto parsed = parseReport(text);
    const auto failure = std::holds_alternative<Report>(parsed)
                             ? rows.add(std::get<Report>(parsed), old->column(0))
                             : rows.addUnreadable(text, old->column(0), digestOf(text));
    if (failure) return failure;
  }
  if (step != StepOutcome::Done) return old->failure();
  return store.execute("DROP TABLE runsOfVersionOne;");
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
std::optional<std::string> migrateFromVersionTwo(HistoryStore& store) {
  if (auto failure = store.execute(kVersionTwoTablesRenamed)) return failure;
  if (auto failure = store.execute(kSchema)) return failure;
  const auto old = store.prepare(
      "SELECT r.host, s.setup, r.run, r.digest FROM runsOfVersionTwo r"
      " LEFT JOIN setupsOfVersionTwo s ON s.id = r.setupId ORDER BY r.id;");
  RunRows rows(store);
  StepOutcome step;
  while ((step = old->step()) == StepOutcome::Row) {
    const std::string run = old->column(2);
    const auto text = joinedReportText(old->column(1), run);
    if (auto failure = addOlderRun(rows, old->column(0), text ? *text : run, old->wholeColumn(3)))
      return failure;
  }
  if (step != StepOutcome::Done) return old->failure();
  return store.execute("DROP TABLE runsOfVersionTwo; DROP TABLE setupsOfVersionTwo;");
}

}  // namespace

std::variant<std::int64_t, std::string> storedSchemaVersion(HistoryStore& store) {
  const auto hasMeta = store.prepare("SELECT count(*) FROM {tables} WHERE name = 'meta';");
  if (hasMeta->step() != StepOutcome::Row) return hasMeta->failure();
  if (hasMeta->wholeColumn(0) == 0) return std::int64_t{0};
  const auto version =
      store.prepare("SELECT " + cappedText("value") + " FROM meta WHERE key = 'schemaVersion';");
  const StepOutcome step = version->step();
  if (step == StepOutcome::Done) return std::int64_t{0};
  if (step != StepOutcome::Row) return version->failure();
  // Read as the text it is: a number read from other text would be 0, a history without tables.
  const std::string text = version->column(0);
  std::int64_t found = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), found);
  if (version->isNull(0) || error != std::errc() || end != text.data() + text.size() || found < 1)
    return "damaged: its schema version is " +
           (version->isNull(0) ? std::string("too long") : "\"" + visibleText(text) + "\"") +
           ", not a version number";
  return found;
}

std::optional<std::string> bringUpToDate(HistoryStore& store, std::int64_t version) {
  if (version == 1) {
    if (auto failure = migrateFromVersionOne(store)) return failure;
  } else if (version == 2) {
    if (auto failure = migrateFromVersionTwo(store)) return failure;
  } else if (version == 3) {
    if (auto failure = store.execute(kVersionThreeRunsLinked)) return failure;
  }
  if (auto failure = store.execute(kSchema)) return failure;
  return store.execute("INSERT INTO meta VALUES('schemaVersion', '" +
                       std::to_string(kHistorySchemaVersion) +
                       "') ON CONFLICT(key) DO UPDATE SET value = excluded.value;");
}

}  // namespace keldoran
