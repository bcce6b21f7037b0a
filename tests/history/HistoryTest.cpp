/*
 * Tests the run history from end to end: RunHistory opened on SQLite files both read-only and
 * writable, files left by older schemas being brought up to date, stored reports and whole files
 * spoiled on disk, and how KELDORAN_HISTORY and the environment pick a place. It also runs the
 * built keldoran and keldoran-compare programs through a shell against files and a shared
 * PostgreSQL server. Library tests call RunHistory directly and then inspect the file with the
 * sqlite3 shell. Program tests check the exit status, stdout and the single stderr line. The
 * expected statuses are 0 on success, 3 when a run finished but its history could not be written,
 * 1 when keldoran-compare cannot read, and 2 for a refused setting or argument.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "CaseName.h"
#include "HistoryStores.h"
#include "ReportSamples.h"
#include "ScratchDirectory.h"
#include "ShellRun.h"
#include "history/HistorySetting.h"
#include "history/RunHistory.h"
#include "history/ServerAddress.h"
#include "history/StoredReport.h"
#include "report/ReportFile.h"
#include "report/ReportReader.h"
#include "report/ReportWriter.h"
#include "report/UtcInstant.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;

// Fixture for tests on the store itself: each test gets its own scratch directory, and file_ sits
// three missing folders deep inside it, so a test can check whether opening the file creates those
// folders.
class HistoryFile : public ::testing::Test {
 protected:
  // three.db, as the program of schema 3 left it (schema3/, made by that program's own import).
  void makeSchemaThreeFile() {
    // KELDORAN_HISTORY_FIXTURES is a macro naming the fixture folder; the sqlite3 shell replays
    // the schema 3 dump into three.db inside the scratch directory.
    const fs::path sql = fs::path(KELDORAN_HISTORY_FIXTURES) / "schema3" / "schema3.sql";
    // A fatal assertion inside a void helper only returns from the helper, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_EQ(
        test::runShell(scratch_.path(), "sqlite3 three.db < '" + sql.string() + "'").exitStatus, 0);
  }

  // Declared before file_ so it is built first, because members are constructed in declaration
  // order; if the two were swapped, file_ would read a scratch directory that does not exist yet.
  test::ScratchDirectory scratch_;
  // The path runs through made/on/demand, none of which exist, so a writable open has to create
  // all three folders and a read-only open must create none of them.
  fs::path file_ = scratch_.path() / "made" / "on" / "demand" / "history.db";
};

// Reading opens the file read-only: a missing file and its folder are never made, an empty file
// gets no tables, and a history read takes no record and keeps its bytes.
TEST_F(HistoryFile, ReadingNeverMakesOrChangesTheFile) {
  // Opening a missing path read-only still succeeds: the history reports fileFound() as false, and
  // every query returns an empty list instead of an error.
  auto missing = RunHistory::open(file_, HistoryAccess::Read);
  ASSERT_TRUE(std::holds_alternative<RunHistory>(missing)) << std::get<std::string>(missing);
  RunHistory& nothing = std::get<RunHistory>(missing);
  EXPECT_FALSE(nothing.fileFound());
  EXPECT_TRUE(runsOf(nothing, {"alpha", std::nullopt, 10}).empty());
  // Three parent_path() steps climb from history.db past demand and on to made, the outermost
  // folder a writable open would create.
  EXPECT_FALSE(fs::exists(file_.parent_path().parent_path().parent_path())) << "no folder made";

  // A zero-byte file is a valid, empty SQLite database; the read-only open must count it as found,
  // return no runs and write no schema into it.
  scratch_.writeFile("empty.db", "");
  auto empty = RunHistory::open(scratch_.path() / "empty.db", HistoryAccess::Read);
  ASSERT_TRUE(std::holds_alternative<RunHistory>(empty)) << std::get<std::string>(empty);
  EXPECT_TRUE(std::get<RunHistory>(empty).fileFound());
  EXPECT_TRUE(runsOf(std::get<RunHistory>(empty), {"alpha", std::nullopt, 10}).empty());
  EXPECT_EQ(fs::file_size(scratch_.path() / "empty.db"), 0u) << "no tables made";

  {
    // Scoped so the writer's connection is closed before the file's bytes are taken as the
    // baseline below.
    RunHistory writer = opened(file_);
    // record returns an optional error message, so an empty optional means the run was stored.
    ASSERT_FALSE(writer.record(runAt("2026-12-01T10:00:00+0000", 100), "alpha"));
  }
  const auto before = test::ScratchDirectory::contentOf(file_);
  // The same file opened a second time, read-only; the query must still see the run the writer
  // stored.
  auto reader = RunHistory::open(file_, HistoryAccess::Read);
  ASSERT_TRUE(std::holds_alternative<RunHistory>(reader)) << std::get<std::string>(reader);
  RunHistory& history = std::get<RunHistory>(reader);
  EXPECT_EQ(runsOf(history, {"alpha", std::nullopt, 10}).size(), 1u);
  // Recording through a read-only handle must fail with a message that contains readonly, and the
  // byte comparison after it shows that nothing was written.
  const auto refused = history.record(runAt("2026-12-02T10:00:00+0000", 200), "alpha");
  ASSERT_TRUE(refused.has_value()) << "a history opened to read takes no record";
  EXPECT_NE(refused->find("readonly"), std::string::npos) << *refused;
  EXPECT_EQ(test::ScratchDirectory::contentOf(file_), before);
}

// 4096 bytes of 'x' fail SQLite's header check; open returns the error string instead of a
// RunHistory, prefixed with history and the file's path.
TEST_F(HistoryFile, ADamagedFileIsOneLineNamingIt) {
  scratch_.writeFile("damaged.db", std::string(4096, 'x'));
  const auto damaged = RunHistory::open(scratch_.path() / "damaged.db");
  ASSERT_TRUE(std::holds_alternative<std::string>(damaged));
  EXPECT_EQ(std::get<std::string>(damaged), "history " + (scratch_.path() / "damaged.db").string() +
                                                ": cannot open: file is not a database");
}

// A file as the first version left it: each report's whole text and its local time per run.
constexpr const char* kVersionOneFile =
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE runs(id INTEGER PRIMARY KEY, host TEXT NOT NULL, dateTime TEXT NOT NULL,"
    " runMode TEXT, clock TEXT, display TEXT, cpu REAL, video REAL, disk REAL, overall REAL,"
    " digest TEXT NOT NULL UNIQUE, report TEXT NOT NULL);"
    "CREATE INDEX runsByHostAndTime ON runs(host, dateTime);"
    "CREATE INDEX runsByTime ON runs(dateTime);"
    "INSERT INTO meta VALUES('schemaVersion', '1');";

// Builds one INSERT for a version-one runs row. Single quotes in the report text are doubled, as
// SQL string literals require. The digest only has to be unique per text to satisfy the UNIQUE
// column, so std::hash of the text serves. host and dateTime are pasted in unquoted and must
// contain no quote.
std::string versionOneRow(const std::string& host, const std::string& dateTime,
                          const std::string& text) {
  std::string quoted;
  // For example, the text it's becomes it''s inside the literal.
  for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return "INSERT INTO runs(host, dateTime, digest, report) VALUES('" + host + "', '" + dateTime +
         "', '" + std::to_string(std::hash<std::string>{}(text)) + "', '" + quoted + "');";
}

// A version-one file with two real reports for alpha and one unparseable row for beta must be
// migrated keeping all three rows.
TEST_F(HistoryFile, AVersionOneFileIsBroughtUpToDateWithEveryRunKept) {
  const Report early = runAt("2026-12-01T23:30:00-0100", 100);  // 00:30 UTC on the 2nd
  const Report late = runAt("2026-12-02T01:00:00+0200", 200);   // 23:00 UTC on the 1st
  // In local time the early report reads later than the late one, so sorting by the stored
  // dateTime text would put them in the wrong order; the query below expects the order of their
  // UTC instants.
  scratch_.writeFile("one.sql",
                     std::string(kVersionOneFile) +
                         versionOneRow("alpha", early.dateTime, reportJson(early).dump()) +
                         versionOneRow("alpha", late.dateTime, reportJson(late).dump()) +
                         versionOneRow("beta", "2026-12-03", "not a report"));
  // The sqlite3 shell builds one.db from the script, so the file is exactly what the version-one
  // layout plus these rows produce.
  ASSERT_EQ(test::runShell(scratch_.path(), "sqlite3 one.db < one.sql").exitStatus, 0);

  {
    // Reading an older history brings it up to date first, as recording would.
    auto reader = RunHistory::open(scratch_.path() / "one.db", HistoryAccess::Read);
    ASSERT_TRUE(std::holds_alternative<RunHistory>(reader)) << std::get<std::string>(reader);
    EXPECT_EQ(runsOf(std::get<RunHistory>(reader), {"alpha", std::nullopt, 10}).size(), 2u);
  }
  // runCount counts rows, so beta's unparseable report is kept and counted as the third.
  RunHistory history = opened(scratch_.path() / "one.db");
  EXPECT_EQ(history.runCount(), 3u);
  const auto found = history.query({"alpha", std::nullopt, 10});
  ASSERT_TRUE(std::holds_alternative<std::vector<RecordedRun>>(found))
      << std::get<std::string>(found);
  const auto& runs = std::get<std::vector<RecordedRun>>(found);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].report, late) << "the earlier instant first";
  EXPECT_EQ(runs[1].report, early);
  // Recording the early report again returns no error and adds no row: a fresh import of a report
  // matches the run migrated from it.
  EXPECT_FALSE(history.record(early, "alpha"));
  EXPECT_EQ(history.runCount(), 3u) << "a migrated report, imported again, is recorded once";
  // beta's row is only decoded when queried, so its damage comes back as an error string instead
  // of a partial list.
  const auto broken = history.query({"beta", std::nullopt, 10});
  ASSERT_TRUE(std::holds_alternative<std::string>(broken));
  EXPECT_NE(std::get<std::string>(broken).find("a recorded report is damaged"), std::string::npos);
  // The shell prints the single meta value and a newline, so after migration the file's
  // schemaVersion must equal kHistorySchemaVersion.
  EXPECT_EQ(test::runShell(scratch_.path(), "sqlite3 one.db \"SELECT value FROM meta\"").output,
            std::to_string(kHistorySchemaVersion) + "\n");
}

// A history as the program of schema 2 left it, made by that program's own import (schema2/):
// every run reads back whole, the runs that share a setup share it still, and importing one of
// its reports again adds nothing.
TEST_F(HistoryFile, TheSchemaTwoFileIsBroughtUpToDateWithEveryRunWhole) {
  // The schema2 folder holds both the SQL dump and the report files that were imported into it.
  const fs::path fixtures = fs::path(KELDORAN_HISTORY_FIXTURES) / "schema2";
  ASSERT_EQ(test::runShell(scratch_.path(),
                           "sqlite3 two.db < '" + (fixtures / "schema2.sql").string() + "'")
                .exitStatus,
            0);
  // Parses a fixture report; on failure it records the failure and returns an empty Report so the
  // remaining comparisons still run.
  const auto reportIn = [&](const char* name) {
    auto parsed = parseReport(test::ScratchDirectory::contentOf(fixtures / name));
    if (auto* reason = std::get_if<std::string>(&parsed)) ADD_FAILURE() << name << ": " << *reason;
    Report report = std::holds_alternative<Report>(parsed) ? std::get<Report>(parsed) : Report{};
    report.formatVersion = 3;  // schema 2 kept every report in the format of its day
    return report;
  };
  RunHistory history = opened(scratch_.path() / "two.db");
  // Five runs: three for alpha and two for beta.
  EXPECT_EQ(history.runCount(), 5u);
  EXPECT_EQ(history.setupCount(), 3u) << "alpha's three runs share one; each of beta's its own";
  const std::vector<RecordedRun> alpha = runsOf(history, {"alpha", std::nullopt, 10});
  ASSERT_EQ(alpha.size(), 3u);
  EXPECT_EQ(alpha[0].report, reportIn("full-a.json"));
  EXPECT_EQ(alpha[1].report, reportIn("full-b.json"));
  EXPECT_EQ(alpha[2].report, reportIn("disk-c.json"));
  const std::vector<RecordedRun> beta = runsOf(history, {"beta", std::nullopt, 10});
  ASSERT_EQ(beta.size(), 2u);
  EXPECT_EQ(beta[0].report, reportIn("v1-cpu.json"));
  EXPECT_EQ(beta[1].report, reportIn("v2-full.json"));
  // The second query field is the lower time bound in UTC seconds. With the 14th as the bound,
  // only two of alpha's three runs come back, so each migrated run kept its own instant and did
  // not take one shared with its setup.
  EXPECT_EQ(runsOf(history, {"alpha", utcSecondsOf("2026-12-14"), 10}).size(), 2u)
      << "each run keeps its instant";
  // Recording reports the schema 2 file already held leaves runCount at 5, for both hosts.
  EXPECT_FALSE(history.record(reportIn("full-b.json"), "alpha"));
  EXPECT_FALSE(history.record(reportIn("v1-cpu.json"), "beta"));
  EXPECT_EQ(history.runCount(), 5u);
  // The shell prints the meta value, then any table or index whose name contains Version; a single
  // line of output means no such object is left after migration.
  EXPECT_EQ(
      test::runShell(scratch_.path(),
                     "sqlite3 two.db \"SELECT value FROM meta; SELECT name FROM sqlite_schema "
                     "WHERE name LIKE '%Version%'\"")
          .output,
      std::to_string(kHistorySchemaVersion) + "\n");
}

// A history as the program of schema 3 left it (schema3/, made by that program's own import): every
// run reads back whole and is no comparison's round, and a comparison is recorded beside them.
TEST_F(HistoryFile, TheSchemaThreeFileIsBroughtUpToDateWithEveryRunWhole) {
  // Here fixtures is the root folder, so reportIn takes paths through schema2/ and schema3/ alike.
  const fs::path fixtures = KELDORAN_HISTORY_FIXTURES;
  ASSERT_NO_FATAL_FAILURE(makeSchemaThreeFile());
  // Unlike the schema 2 reader, no formatVersion is forced: these runs must read back exactly as
  // they parse from the fixture files.
  const auto reportIn = [&](const fs::path& file) {
    auto parsed = parseReport(test::ScratchDirectory::contentOf(fixtures / file));
    if (auto* reason = std::get_if<std::string>(&parsed)) ADD_FAILURE() << file << ": " << *reason;
    return std::holds_alternative<Report>(parsed) ? std::get<Report>(parsed) : Report{};
  };
  RunHistory history = opened(scratch_.path() / "three.db");
  // Six runs in all: three for alpha, two for beta and one for gamma.
  EXPECT_EQ(history.runCount(), 6u);
  const std::vector<RecordedRun> alpha = runsOf(history, {"alpha", std::nullopt, 10});
  ASSERT_EQ(alpha.size(), 3u);
  EXPECT_EQ(alpha[0].report, reportIn("schema2/full-a.json"));
  EXPECT_EQ(alpha[2].report, reportIn("schema2/disk-c.json"));
  EXPECT_EQ(runsOf(history, {"beta", std::nullopt, 10}).size(), 2u);
  const std::vector<RecordedRun> gamma = runsOf(history, {"gamma", std::nullopt, 10});
  ASSERT_EQ(gamma.size(), 1u);
  const Report fourth = reportIn("schema3/cpu4.json");
  EXPECT_EQ(gamma[0].report, fourth) << "a version 4 run with its shares and warnings";
  // The Processor test of gamma's run carries warnings, so migration must keep each test's
  // warnings and not only its scores.
  EXPECT_FALSE(gamma[0].report.test(Workload::Processor)->warnings.empty());
  // Recording gamma's report again returns no error, and the count below shows it added no row.
  EXPECT_FALSE(history.record(fourth, "gamma"));
  EXPECT_EQ(history.runCount(), 6u) << "a migrated report, imported again, is recorded once";

  // The comparison ends a minute after gamma's run, and gamma must still have its single run
  // afterwards, so the comparison's rounds add no runs.
  expectComparisonKept(history, comparisonEndingAt(*fourth.utcSeconds + 60), "gamma", 1);
  // The output is the schema version, then the number of runs with no comparisonId; 6 means every
  // migrated run is free of a comparison, while the new comparison's rounds are counted apart from
  // them.
  EXPECT_EQ(test::runShell(scratch_.path(),
                           "sqlite3 three.db \"SELECT value FROM meta; SELECT count(*) FROM runs "
                           "WHERE comparisonId IS NULL\"")
                .output,
            std::to_string(kHistorySchemaVersion) + "\n6\n");
}

// Schema 3 holds today's runs, so a history of it is listed as it stands: a read-only file too,
// which can never be brought up to date, and a writable one is left as it was.
TEST_F(HistoryFile, TheSchemaThreeFileIsReadAsItIsWithoutBeingChanged) {
  ASSERT_NO_FATAL_FAILURE(makeSchemaThreeFile());
  const fs::path file = scratch_.path() / "three.db";
  // Snapshot of the bytes before the read-only open; listing runs, comparisons and hosts must
  // leave them byte for byte the same.
  const auto before = test::ScratchDirectory::contentOf(file);
  auto read = RunHistory::open(file, HistoryAccess::Read);
  ASSERT_TRUE(std::holds_alternative<RunHistory>(read)) << std::get<std::string>(read);
  RunHistory& history = std::get<RunHistory>(read);
  EXPECT_EQ(runsOf(history, {"alpha", std::nullopt, 10}).size(), 3u);
  // Comparisons are also asked for on the unmigrated file and must come back as an empty list, not
  // an error.
  const auto comparisons = history.comparisons({"alpha", std::nullopt, 10});
  ASSERT_TRUE(std::holds_alternative<std::vector<HistoryComparison>>(comparisons))
      << std::get<std::string>(comparisons);
  EXPECT_TRUE(std::get<std::vector<HistoryComparison>>(comparisons).empty());
  const auto hosts = history.hosts();
  ASSERT_TRUE(std::holds_alternative<std::vector<HostRuns>>(hosts)) << std::get<std::string>(hosts);
  // The fixture holds three hosts: alpha, beta and gamma.
  EXPECT_EQ(std::get<std::vector<HostRuns>>(hosts).size(), 3u);
  EXPECT_EQ(test::ScratchDirectory::contentOf(file), before) << "listing changes nothing";
}

// A stored report spoiled after it was recorded, and the one line that names it.
struct StoredDamage {
  // Label for the case, turned into the test's name by caseNameOf.
  const char* name;
  // Statement the sqlite3 shell runs on the recorded file inside double quotes, so it must contain
  // no double quote.
  std::string sql;
  const char* says;  // after "a recorded report is "
};

// Takes HistoryFile's scratch directory and one StoredDamage per instantiated case.
class DamagedStoredReport : public HistoryFile,
                            public ::testing::WithParamInterface<StoredDamage> {};

// The sizes above stand just past the largest report a file may hold.
static_assert(kLargestReportBytes == std::size_t{16} << 20);

// A run stored whole but of a run mode with a control sequence in it, as SQL's bytes.
std::string runOfRunMode(const std::string& runMode) {
  // The report is otherwise whole; only its runMode carries the given text.
  Report report = runAt("2026-12-01T10:00:00+0000", 100);
  report.runMode = runMode;
  std::string hex;
  // storedReportOf gives the bytes kept for a run, which are then spelled as an SQL blob literal
  // of the form X'...'.
  for (const unsigned char byte : storedReportOf(report).run) {
    // Each byte becomes two lowercase hex digits, high nibble first; for example, byte 27 becomes
    // 1b.
    hex += "0123456789abcdef"[byte >> 4];
    hex += "0123456789abcdef"[byte & 15];
  }
  return "X'" + hex + "'";
}

// Records one good run, spoils the stored copy with the case's SQL, and expects the query to fail
// with one line that names the file and the damage.
TEST_P(DamagedStoredReport, IsOneVisibleLineNamingTheFile) {
  const fs::path file = scratch_.path() / "spoiled.db";
  {
    RunHistory history = opened(file);
    // The run is recorded through the normal path first, so the only damage is what the case's SQL
    // does to it.
    ASSERT_FALSE(history.record(runAt("2026-12-01T10:00:00+0000", 100), "alpha"));
  }
  ASSERT_EQ(
      test::runShell(scratch_.path(), "sqlite3 spoiled.db \"" + GetParam().sql + "\"").exitStatus,
      0);
  // A freshly opened history queries with a limit of 20; the damage must come back as the error
  // string, never as runs.
  const auto found = opened(file).query({"alpha", std::nullopt, 20});
  ASSERT_TRUE(std::holds_alternative<std::string>(found));
  EXPECT_EQ(std::get<std::string>(found),
            "history " + file.string() + ": a recorded report is " + GetParam().says);
}

// The oversize cases put a 17000000-byte blob in a run, and a blob of 16777216 bytes (exactly 16
// << 20, the asserted limit) in a setup. Casting to TEXT changes the stored type, and substr keeps
// only 40 bytes. The last case shows the control sequence escaped as \x1b in the message.
INSTANTIATE_TEST_SUITE_P(
    Stored, DamagedStoredReport,
    ::testing::Values(StoredDamage{"larger than a report file may be",
                                   "UPDATE runs SET run = zeroblob(17000000)",
                                   "larger than 16 MiB, too large for a report"},
                      StoredDamage{"its setup larger than a report file may be",
                                   "UPDATE setups SET setup = zeroblob(16777216)",
                                   "larger than 16 MiB, too large for a report"},
                      StoredDamage{"not bytes", "UPDATE runs SET run = CAST(run AS TEXT)",
                                   "damaged: not stored as bytes"},
                      StoredDamage{"cut short", "UPDATE runs SET run = substr(run, 1, 40)",
                                   "damaged: not a report"},
                      StoredDamage{"a control sequence in its text",
                                   "UPDATE runs SET run = " + runOfRunMode("\x1b[2J"),
                                   "damaged: unknown run mode \"\\x1b[2J\""}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// Where the history goes, for each setting and environment; with no place, one line says so and
// names the setting that gives one.
TEST(HistoryPlaceTest, FollowsTheSettingThenXdgThenHomeElseSaysThereIsNone) {
  // The setting, the XDG_DATA_HOME and HOME values (nullptr meaning unset), and the expected
  // choice, file and nowhere message.
  struct PlaceCase {
    const char* setting;
    const char* dataHome;
    const char* home;
    HistoryChoice choice;
    const char* file;
    const char* nowhere;
  };
  // off wins even when both variables are set. A setting names its file as given, even a relative
  // one. Without a setting the file is XDG_DATA_HOME/keldoran/history.db, or else
  // HOME/.local/share/keldoran/history.db. A relative XDG_DATA_HOME is passed over, and an empty
  // variable counts as unset.
  const PlaceCase cases[] = {
      {"off", "/x", "/home/ann", HistoryChoice::Off, "", ""},
      {"off", nullptr, nullptr, HistoryChoice::Off, "", ""},
      {"runs.db", nullptr, nullptr, HistoryChoice::File, "runs.db", ""},
      {"", "/data", "/home/ann", HistoryChoice::File, "/data/keldoran/history.db", ""},
      {"", nullptr, "/home/ann", HistoryChoice::File, "/home/ann/.local/share/keldoran/history.db",
       ""},
      {"", "relative", "/home/ann", HistoryChoice::File,
       "/home/ann/.local/share/keldoran/history.db", ""},
      {"", nullptr, nullptr, HistoryChoice::Nowhere, "",
       "no place for the history: HOME and XDG_DATA_HOME are unset; set KELDORAN_HISTORY=PATH or "
       "KELDORAN_HISTORY=off"},
      {"", "", "", HistoryChoice::Nowhere, "",
       "no place for the history: HOME and XDG_DATA_HOME are unset; set KELDORAN_HISTORY=PATH or "
       "KELDORAN_HISTORY=off"},
      {"", "relative", nullptr, HistoryChoice::Nowhere, "",
       "no place for the history: HOME is unset and XDG_DATA_HOME is not an absolute path; set "
       "KELDORAN_HISTORY=PATH or KELDORAN_HISTORY=off"},
  };
  for (const PlaceCase& place : cases) {
    // Answers lookups from the case's two values; any other name gets nullptr, as an unset
    // variable would.
    const auto environment = [&](const char* name) -> const char* {
      return std::string(name) == "XDG_DATA_HOME" ? place.dataHome
             : std::string(name) == "HOME"        ? place.home
                                                  : nullptr;
    };
    const HistoryPlace found = historyPlaceOf(place.setting, environment);
    // Spells out the case's inputs so a failing expectation says which row of the table broke.
    const std::string named = std::string("setting \"") + place.setting + "\", XDG_DATA_HOME " +
                              (place.dataHome ? place.dataHome : "unset") + ", HOME " +
                              (place.home ? place.home : "unset");
    EXPECT_EQ(found.choice, place.choice) << named;
    EXPECT_EQ(found.file, fs::path(place.file)) << named;
    EXPECT_EQ(found.nowhere, place.nowhere) << named;
  }
}

// The one reading of KELDORAN_HISTORY, for the program and keldoran-compare alike: a value that
// cannot name a file is refused in one line, any other is placed as above.
TEST(HistorySettingTest, RefusesADirectoryElsePlacesTheHistory) {
  // The real directory path has no trailing slash, yet it must still be refused, so the check
  // looks at the filesystem and not only at the spelling.
  test::ScratchDirectory scratch;
  const std::string directory = scratch.path().string();
  for (const std::string& value : {directory, std::string("runs/"), std::string("mysql://db/fleet"),
                                   std::string("postgresq:///fleet?host=/tmp")}) {
    const auto refused = readHistorySetting([&value](const char* name) -> const char* {
      return std::string(name) == "KELDORAN_HISTORY" ? value.c_str() : nullptr;
    });
    ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << value;
    EXPECT_EQ(std::get<std::string>(refused),
              "KELDORAN_HISTORY=" + value +
                  ": not an accepted value (accepted: the path of a SQLite file (not a "
                  "directory), a postgresql:// URL, or off)");
  }
  // With KELDORAN_HISTORY unset and only HOME given, the setting falls through to the default file
  // under HOME.
  const auto placed = readHistorySetting([](const char* name) -> const char* {
    return std::string(name) == "HOME" ? "/home/ann" : nullptr;
  });
  ASSERT_TRUE(std::holds_alternative<HistoryPlace>(placed));
  EXPECT_EQ(std::get<HistoryPlace>(placed).choice, HistoryChoice::File);
  EXPECT_EQ(std::get<HistoryPlace>(placed).file, "/home/ann/.local/share/keldoran/history.db");
  // A URL names a server even where it reads as a folder's path.
  for (const std::string url : {"postgresql:///fleet?host=/tmp", "postgres://ann:pw@db/fleet/"}) {
    // A URL with host=/tmp and one ending in a slash must both become Server places with the URL
    // kept verbatim, though either could pass for a path.
    const auto server = readHistorySetting([&url](const char* name) -> const char* {
      return std::string(name) == "KELDORAN_HISTORY" ? url.c_str() : nullptr;
    });
    ASSERT_TRUE(std::holds_alternative<HistoryPlace>(server)) << url;
    EXPECT_EQ(std::get<HistoryPlace>(server).choice, HistoryChoice::Server) << url;
    EXPECT_EQ(std::get<HistoryPlace>(server).server, url);
  }
}

// The real program: a history that cannot be written never costs the run, but says so.
class HistoryProgram : public ::testing::Test {
 protected:
  // KELDORAN_DRIVE=drive points the program at this folder. Opening both folders to all users lets
  // a run dropped to another user still work in the scratch tree.
  HistoryProgram() {
    fs::create_directories(work_ / "drive");
    fs::permissions(work_, fs::perms::all);
    fs::permissions(work_ / "drive", fs::perms::all);
  }

  // Runs the built program with -cpu in work_. history is pasted unquoted after KELDORAN_HISTORY=,
  // so callers quote URLs themselves. asUser is a command prefix such as setpriv.
  test::ShellOutcome keldoran(const std::string& history, const std::string& asUser = "") {
    return test::runShell(work_, asUser + "env KELDORAN_DRIVE=drive KELDORAN_HISTORY=" + history +
                                     " '" KELDORAN_BINARY "' -cpu");
  }

  test::ScratchDirectory scratch_;
  // Initialised after scratch_, which is declared first, so the scratch directory exists when its
  // path is read.
  fs::path work_ = scratch_.path();
};

// A run records into the server its URL names, and makes no file of the URL.
TEST_F(HistoryProgram, ACompletedRunIsRecordedOnAServer) {
  // An empty failure() means the shared server is up; each test takes a fresh database so runs
  // from other tests do not show.
  ASSERT_EQ(sharedServer().failure(), "");
  const std::string url = sharedServer().urlOf(sharedServer().freshDatabase());
  const auto run = keldoran("'" + url + "'");
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  // Opened straight on the server afterwards to see what the program recorded under this machine's
  // host name.
  RunHistory history = opened(HistoryPlace{HistoryChoice::Server, {}, url, {}});
  const auto runs = runsOf(history, {thisHostName(), std::nullopt, 10});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].report.test(Workload::Processor).has_value());
  // The work folder holds only the entries present after any run, so no file was made from the
  // URL.
  EXPECT_EQ(test::ScratchDirectory::entries(work_),
            (std::set<std::string>{"drive", "errors", "input"}));
}

// A server that is not there costs not the run: its report is written, one line names the server
// without its password, and the status is 3.
TEST_F(HistoryProgram, AServerThatIsNotThereCostsNotTheRunButStatusThree) {
  // A folder with no server socket in it; the host= parameter points the connection at it, so
  // connecting fails.
  const std::string absent = (work_ / "no-server").string();
  fs::create_directories(absent);
  // The password sits in the user info in one URL and in the query string in the other; neither
  // may appear in any output.
  for (const std::string& url :
       {"postgresql://ann:s3cret@/fleet?host=" + absent,
        "postgres:///fleet?password=s3cret&host=" + absent + "&connect_timeout=2"}) {
    const auto run = test::runShell(work_,
                                    "env KELDORAN_DRIVE=drive KELDORAN_REPORT=run.json "
                                    "KELDORAN_HISTORY='" +
                                        url + "' '" KELDORAN_BINARY "' -cpu");
    EXPECT_EQ(run.exitStatus, 3) << run.errors;
    EXPECT_NE(run.output.find("CPU Score:"), std::string::npos) << run.output;
    // rfind with position 0 tests for a prefix: the line must start with the program's name and
    // the password-free name that serverNameOf gives the URL.
    EXPECT_EQ(run.errors.rfind("keldoran: history " + serverNameOf(url) + ": cannot connect: ", 0),
              0u)
        << run.errors;
    // The first newline being the last character means the errors are exactly one line.
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
    EXPECT_EQ((run.output + run.errors).find("s3cret"), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::is_regular_file(work_ / "run.json"));
    // Removed so the entry check sees the same set of files on both passes through the loop.
    fs::remove(work_ / "run.json");
    EXPECT_EQ(test::ScratchDirectory::entries(work_),
              (std::set<std::string>{"drive", "errors", "input", "no-server"}))
        << "a URL is never made a file";
  }
}

// A server that takes the connection but never answers costs the run only its URL's
// connect_timeout.
TEST_F(HistoryProgram, AServerThatNeverAnswersTimesOutAsItsUrlSays) {
  // A Unix socket with the name a PostgreSQL client looks for in a host folder, listened on but
  // never accepted: the connection waits in the backlog for a reply that never comes.
  const fs::path socketDirectory = work_ / "mute";
  fs::create_directories(socketDirectory);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (socketDirectory / ".s.PGSQL.5432").string();
  // address is zero-initialised and the copy writes no terminator, so the path must be shorter
  // than sun_path for a NUL to remain after it.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 8), 0);  // connections wait in the backlog, never accepted
  // connect_timeout=1 bounds how long the run waits on the mute socket before giving up.
  const std::string url =
      "postgresql://ann:s3cret@/fleet?host=" + socketDirectory.string() + "&connect_timeout=1";
  const auto run = keldoran("'" + url + "'");
  // Closed only after the run, so the socket listens for the whole connection attempt.
  close(listening);
  EXPECT_EQ(run.exitStatus, 3) << run.errors;
  EXPECT_NE(run.output.find("CPU Score:"), std::string::npos) << run.output;
  // The whole line is fixed: the password-free name, then the client's message naming the socket
  // path and the expired timeout.
  EXPECT_EQ(run.errors, "keldoran: history " + serverNameOf(url) +
                            ": cannot connect: connection to server on socket \"" + socketPath +
                            "\" failed: timeout expired\n");
}

// A server that takes the connection and then never finishes a statement (another session holds
// the table) costs the listing its statement timeout, then one line and status 1: it never hangs.
TEST_F(HistoryProgram, AStatementTheServerNeverFinishesEndsAtTheStatementTimeout) {
  // A fresh database gets one run recorded through the library, so the runs table exists before
  // another session locks it.
  ASSERT_EQ(sharedServer().failure(), "");
  const std::string database = sharedServer().freshDatabase();
  const std::string url = sharedServer().urlOf(database);
  ASSERT_FALSE(opened(HistoryPlace{HistoryChoice::Server, {}, url, {}})
                   .record(runAt("2026-12-01T10:00:00+0000", 100), "alpha"));
  // held runs the LOCK statement on the same database through the shared server; in PostgreSQL an
  // ACCESS EXCLUSIVE lock blocks even a plain SELECT.
  const test::HeldTransaction held(sharedServer(), database,
                                   "LOCK TABLE runs IN ACCESS EXCLUSIVE MODE;");
  ASSERT_EQ(held.failure(), "");
  const auto listed = test::runShell(
      work_, "KELDORAN_HISTORY='" + url + "' '" KELDORAN_COMPARE_BINARY "' --history --host alpha");
  // The listing must end in status 1 with the server's cancellation message rather than wait on
  // the lock.
  EXPECT_EQ(listed.exitStatus, 1) << listed.errors;
  EXPECT_EQ(listed.errors, "keldoran-compare: history " + serverNameOf(url) +
                               ": cannot read: canceling statement due to statement timeout\n");
}

// A password reaches the server as libpq takes it: from the URL, PGPASSWORD or ~/.pgpass; a
// wrong or missing one is refused in one line that never shows it.
TEST_F(HistoryProgram, APasswordIsTakenAsLibpqTakesItAndNeverShown) {
  ASSERT_EQ(sharedServer().failure(), "");
  const std::string database = sharedServer().freshDatabase();
  const std::string user = "ann_" + database;  // users are the cluster's, databases come fresh
  // run returns nullopt on success; the role gets a password and owns the fresh database, so it
  // can create the history's tables there.
  ASSERT_EQ(
      sharedServer().run("postgres", "CREATE ROLE " + user + " LOGIN PASSWORD 's3cret';" +
                                         "ALTER DATABASE " + database + " OWNER TO " + user + ";"),
      std::nullopt);
  // A .pgpass line has the form host:port:database:user:password, and * matches any value.
  scratch_.writeFile("home/.pgpass", "*:*:*:" + user + ":s3cret\n");
  // libpq ignores a .pgpass that group or others can read, so the file is limited to its owner.
  fs::permissions(work_ / "home" / ".pgpass", fs::perms::owner_read | fs::perms::owner_write);
  struct PasswordCase {
    const char* name;
    std::string userInfo;
    std::string environment;
    int status;
    const char* says;  // within the one line of a refusal
  };
  // Three sources that succeed (the URL, PGPASSWORD and ~/.pgpass), two wrong passwords and a
  // missing one; each refusal must finish the run with status 3.
  const PasswordCase cases[] = {
      {"in the URL", user + ":s3cret", "", 0, ""},
      {"in PGPASSWORD", user, "PGPASSWORD=s3cret", 0, ""},
      {"in ~/.pgpass", user, "HOME=home", 0, ""},
      {"wrong", user + ":wr0ng", "", 3, "password authentication failed"},
      {"wrong in PGPASSWORD", user, "PGPASSWORD=wr0ng", 3, "password authentication failed"},
      {"missing", user, "", 3, "no password supplied"},
  };
  for (const PasswordCase& given : cases) {
    const std::string url = sharedServer().urlOf(database, given.userInfo);
    // env -u drops PGPASSWORD and PGPASSFILE, and HOME points at a missing folder, so no password
    // leaks in from the test machine. A case's own HOME=home comes later on the line and overrides
    // it.
    const auto run =
        test::runShell(work_, "env -u PGPASSWORD -u PGPASSFILE HOME=/nonexistent " +
                                  given.environment + " KELDORAN_DRIVE=drive KELDORAN_HISTORY='" +
                                  url + "' '" KELDORAN_BINARY "' -cpu");
    EXPECT_EQ(run.exitStatus, given.status) << given.name << ": " << run.errors;
    EXPECT_NE(run.output.find("CPU Score:"), std::string::npos) << given.name;
    EXPECT_EQ((run.output + run.errors).find("s3cret"), std::string::npos) << given.name;
    EXPECT_EQ((run.output + run.errors).find("wr0ng"), std::string::npos) << given.name;
    if (given.status == 0) {
      EXPECT_EQ(run.errors, "") << given.name;
      continue;
    }
    EXPECT_EQ(run.errors.rfind("keldoran: history " + serverNameOf(url) + ": cannot connect: ", 0),
              0u)
        << given.name << ": " << run.errors;
    EXPECT_NE(run.errors.find(given.says), std::string::npos) << given.name << ": " << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
  }
  RunHistory history =
      opened(HistoryPlace{HistoryChoice::Server, {}, sharedServer().urlOf(database), {}});
  // Each of the three successful cases recorded one run under this host.
  EXPECT_EQ(runsOf(history, {thisHostName(), std::nullopt, 10}).size(), 3u);
}

TEST_F(HistoryProgram, ACompletedRunIsRecordedAndListed) {
  // runs.db is relative, so the history file is created in work_, where the listing below reads
  // it.
  const auto run = keldoran("runs.db");
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  const auto listed = test::runShell(
      work_, "KELDORAN_HISTORY=runs.db '" KELDORAN_COMPARE_BINARY "' --history --last 5");
  EXPECT_EQ(listed.exitStatus, 0) << listed.errors;
  // Only the first 12 characters of this host's name are looked for in the listing.
  EXPECT_NE(listed.output.find(thisHostName().substr(0, 12)), std::string::npos) << listed.output;
  // off keeps no history: the run succeeds and no file named off appears.
  EXPECT_EQ(keldoran("off").exitStatus, 0);
  EXPECT_FALSE(fs::exists(work_ / "off"));
}

// The runs' warnings come back from the history: the warned run marked, its warning under the
// table.
// Machines share one server: reports imported and listed there, a machine's file copied in once,
// every host listed, and interleaved rounds recorded there.
TEST_F(HistoryProgram, AFleetRecordsListsAndCopiesIntoOneServer) {
  ASSERT_EQ(sharedServer().failure(), "");
  const std::string url = sharedServer().urlOf(sharedServer().freshDatabase());
  const std::string name = serverNameOf(url);
  const std::string compare = "KELDORAN_HISTORY='" + url + "' '" KELDORAN_COMPARE_BINARY "' ";
  scratch_.writeFile("a.json", test::textOf(runAt("2026-12-01T10:00:00+0000", 100)));
  scratch_.writeFile("b.json", test::textOf(runAt("2026-12-02T10:00:00+0000", 90)));
  // The same two files imported twice: the first pass records both, and the second records none
  // and says both were already there.
  for (const std::string& said :
       {"recorded 2 reports in " + name + " under the host box7\n",
        "recorded 0 reports in " + name + " under the host box7; 2 were already there\n"}) {
    const auto imported = test::runShell(work_, compare + "--import --host box7 a.json b.json");
    EXPECT_EQ(imported.exitStatus, 0) << imported.errors;
    EXPECT_EQ(imported.output, "keldoran-compare: " + said);
  }
  const auto listed = test::runShell(work_, compare + "--history --host box7 --csv");
  EXPECT_EQ(listed.exitStatus, 0) << listed.errors;
  // The CSV row gives the instant, setup A, its quoted description, a CPU of 90 and the next field
  // empty.
  EXPECT_NE(listed.output.find("\n2026-12-02T10:00:00+0000,A,\"full, precise clock, terminal "
                               "(xterm-256color)\",90,,"),
            std::string::npos)
      << listed.output;

  {
    // A machine's own file with one run and one comparison, closed at the end of the scope before
    // it is copied into the server.
    RunHistory machine = opened(work_ / "machine.db");
    ASSERT_FALSE(machine.record(runAt("2026-11-30T08:00:00+0000", 120), "alpha"));
    ASSERT_TRUE(std::holds_alternative<RecordCounts>(
        machine.recordComparison(comparisonEndingAt(*utcSecondsOf("2026-12-20T10:02Z")), "alpha")));
  }
  // Copying twice is idempotent: the second pass copies nothing and reports the run and the
  // comparison as already there.
  for (const std::string& said :
       {"copied 1 run and 1 comparison from machine.db into " + name + "\n",
        "copied 0 runs and 0 comparisons from machine.db into " + name +
            "; 1 run and 1 comparison were already there\n"}) {
    const auto copied = test::runShell(work_, compare + "--import-history machine.db");
    EXPECT_EQ(copied.exitStatus, 0) << copied.errors;
    EXPECT_EQ(copied.output, "keldoran-compare: " + said);
  }
  const auto hosts = test::runShell(work_, compare + "--hosts");
  EXPECT_EQ(hosts.exitStatus, 0) << hosts.errors;
  // alpha counts 3: its own run of 11-30 plus the comparison's two rounds, the later of which sets
  // the last UTC at 12-20 10:01.
  EXPECT_EQ(hosts.output, "hosts in " + name +
                              "\n"
                              "host   runs  first UTC         last UTC\n"
                              "alpha     3  2026-11-30 08:00  2026-12-20 10:01\n"
                              "box7      2  2026-12-01 10:00  2026-12-02 10:00\n");

  // --run 1 runs one round of two programs, here the same binary twice, and records it on the
  // server as one comparison under this host.
  const auto rounds = test::runShell(work_, "KELDORAN_DRIVE=drive " + compare + "--run 1 '" +
                                                KELDORAN_BINARY "' '" KELDORAN_BINARY "' -cpu");
  EXPECT_NE(rounds.errors.find("recorded the 1 round in " + name + " as one comparison"),
            std::string::npos)
      << rounds.errors;
  RunHistory fleet = opened(HistoryPlace{HistoryChoice::Server, {}, url, {}});
  const auto compared = fleet.comparisons({thisHostName(), std::nullopt, 10});
  ASSERT_TRUE(std::holds_alternative<std::vector<HistoryComparison>>(compared));
  EXPECT_EQ(std::get<std::vector<HistoryComparison>>(compared).size(), 1u);
}

TEST_F(HistoryProgram, ImportingTheSameReportsTwiceRecordsThemOnce) {
  // All warnings are cleared from both reports, and one is then given to warned alone, so the
  // listing's warning section is predictable.
  Report quiet = runAt("2026-12-01T10:00:00+0000", 100);
  Report warned = runAt("2026-12-02T10:00:00+0000", 90);
  for (Report* report : {&quiet, &warned}) {
    for (const Workload workload : kWorkloads) report->test(workload)->warnings.clear();
    report->overallWarnings.clear();
    report->warnings.clear();
  }
  warned.test(Workload::Processor)->warnings = {"CPU: runs spread 3.5% (CV above 3%)"};
  scratch_.writeFile("a.json", test::textOf(quiet));
  scratch_.writeFile("b.json", test::textOf(warned));
  const std::string compare = "KELDORAN_HISTORY=fleet.db '" KELDORAN_COMPARE_BINARY "' ";
  const std::vector<std::string> says{
      "keldoran-compare: recorded 2 reports in fleet.db under the host box7\n",
      "keldoran-compare: recorded 0 reports in fleet.db under the host box7; 2 were already there\n"};
  for (const std::string& said : says) {
    // Each import is checked against the exact line expected for that pass.
    const auto imported = test::runShell(work_, compare + "--import --host box7 a.json b.json");
    EXPECT_EQ(imported.exitStatus, 0) << imported.errors;
    EXPECT_EQ(imported.output, said);
  }
  const auto listed = test::runShell(work_, compare + "--history --host box7");
  EXPECT_EQ(listed.exitStatus, 0) << listed.errors;
  // Only the warned run is marked A*, and its single warning is listed beneath the table with its
  // count of runs.
  EXPECT_EQ(listed.output,
            "runs of box7, 2026-12-01 10:00 to 2026-12-02 10:00 UTC, in fleet.db\n"
            "All runs measured alike.\n"
            "Each run is judged against the run before it.\n"
            "setup A: full, precise clock, terminal (xterm-256color)\n"
            "\n"
            "    UTC          CPU  Video  Disk  Overall\n"
            "A   12-01 10:00  100  500    400   900\n"
            "A*  12-02 10:00  90   500    400   900\n"
            "\n"
            "A difference counts when it is larger than 2% and its 95% interval excludes 1.\n"
            "Runs are reports made apart: no verdict without this machine's drift between\n"
            "runs of a setup (1 of 39 pairs); keldoran-compare --history --changes shows\n"
            "where a level shifted.\n"
            "A * marks a run or comparison that warned: its figures may be disturbed, and its\n"
            "warnings follow.\n"
            "\n"
            "* 1 of 2 runs warned:\n"
            "  CPU: runs spread 3.5% (CV above 3%) (1 of 2 runs)\n");
}

TEST_F(HistoryProgram, ADamagedHistoryCostsNotTheRunButStatusThree) {
  // The same unreadable file for both programs: keldoran still reports its score and ends with 3,
  // while keldoran-compare can only fail with 1.
  scratch_.writeFile("damaged.db", std::string(4096, 'x'));
  const auto run = keldoran("damaged.db");
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_NE(run.output.find("CPU Score:"), std::string::npos) << run.output;
  EXPECT_EQ(run.errors, "keldoran: history damaged.db: cannot open: file is not a database\n");
  const auto listed =
      test::runShell(work_, "KELDORAN_HISTORY=damaged.db '" KELDORAN_COMPARE_BINARY "' --history");
  EXPECT_EQ(listed.exitStatus, 1);
  EXPECT_EQ(listed.errors,
            "keldoran-compare: history damaged.db: cannot open: file is not a database\n");
}

TEST_F(HistoryProgram, ControlCharactersInStoredTextOrADateNeverReachTheTerminal) {
  // Recorded as they stand: importing refuses a date that names no instant.
  ASSERT_FALSE(opened(work_ / "h.db")
                   .record(runAt("2026-12-01T10:00:00+0000\x1b]0;owned\x07", 100), "box\x1b[2J"));
  const std::string compare = "KELDORAN_HISTORY=h.db '" KELDORAN_COMPARE_BINARY "' ";
  // printf in the shell turns the escaped text into a real control byte, so the host argument
  // matches the stored host exactly.
  const std::string host = " --host \"$(printf 'box\\033[2J')\"";
  const auto listed = test::runShell(work_, compare + "--history" + host);
  EXPECT_EQ(listed.exitStatus, 0) << listed.errors;
  // The listing shows the stored host and date with each control byte written out as \x escapes.
  EXPECT_NE(listed.output.find("runs of box\\x1b[2J, 2026-12-01T10:00:00+0000\\x1b]0;owned\\x07"),
            std::string::npos)
      << listed.output;
  EXPECT_NE(listed.output.find("\nA*  2026-12-01T10:00:00+0000\\x1b]0;owned\\x07  100"),
            std::string::npos)
      << listed.output;
  // A control byte in --since is refused with status 2, and it is escaped in the message too.
  const auto since = test::runShell(work_, compare + "--history --since \"$(printf '\\033[2J')\"");
  EXPECT_EQ(since.exitStatus, 2);
  EXPECT_EQ(since.errors,
            "keldoran-compare: --since \\x1b[2J: not a date; give YYYY-MM-DD, or "
            "YYYY-MM-DDTHH:MM[:SS] with Z or an offset such as +01:00\n");
  // No raw escape or bell byte may reach any of the outputs.
  for (const std::string& text : {listed.output, listed.errors, since.output})
    EXPECT_EQ(text.find_first_of("\x1b\x07"), std::string::npos) << text;
}

// A history spoiled on disk, and the end of the one line keldoran-compare answers it with.
struct DatabaseDamage {
  // Label for the case, turned into the test's name by caseNameOf.
  const char* name;
  // Spoils the recorded file in place before keldoran-compare opens it.
  std::function<void(const fs::path&)> spoil;
  // The tail of the one error line, after the file's name.
  const char* says;
};

// Opening for both input and output keeps the file from being truncated; count copies of one fixed
// byte replace what was at offset.
void overwrite(const fs::path& file, std::uintmax_t offset, std::size_t count) {
  std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
  bytes.seekp(static_cast<std::streamoff>(offset));
  bytes << std::string(count, '\xa5');
}

// Reads count bytes at offset and writes back their bitwise inverse, so every byte in the range
// differs from before.
void flip(const fs::path& file, std::uintmax_t offset, std::size_t count) {
  std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
  bytes.seekg(static_cast<std::streamoff>(offset));
  std::string read(count, '\0');
  bytes.read(read.data(), static_cast<std::streamsize>(count));
  for (char& byte : read) byte = static_cast<char>(~byte);
  bytes.seekp(static_cast<std::streamoff>(offset));
  bytes.write(read.data(), static_cast<std::streamsize>(count));
}

class DamagedHistory : public HistoryProgram,
                       public ::testing::WithParamInterface<DatabaseDamage> {};

// 28 runs make the file long enough that offsets of 8192 and three 4096-byte blocks from the end
// fall inside it; day 5 gives 2026-12-05T10:00:00+0000 with a CPU of 105.
TEST_P(DamagedHistory, IsOneLineAndStatusOne) {
  const fs::path file = work_ / "spoiled.db";
  {
    RunHistory history = opened(file);
    for (int day = 1; day <= 28; ++day)
      ASSERT_FALSE(history.record(runAt("2026-12-" + std::string(day < 10 ? "0" : "") +
                                            std::to_string(day) + "T10:00:00+0000",
                                        100 + day),
                                  "alpha"));
  }
  GetParam().spoil(file);
  const auto listed = test::runShell(
      work_, "KELDORAN_HISTORY=spoiled.db '" KELDORAN_COMPARE_BINARY "' --history --host alpha");
  // Whatever the damage, there is no output, status 1 and one line naming the file.
  EXPECT_EQ(listed.exitStatus, 1);
  EXPECT_EQ(listed.output, "");
  EXPECT_EQ(listed.errors,
            std::string("keldoran-compare: history spoiled.db: ") + GetParam().says + "\n");
}

// Most spoils fail at open; overwriting the last blocks lets the open succeed and fails at the
// read. A FIFO is refused before any bytes are read.
INSTANTIATE_TEST_SUITE_P(
    Spoiled, DamagedHistory,
    ::testing::Values(DatabaseDamage{"its header overwritten",
                                     [](const fs::path& file) { overwrite(file, 0, 16); },
                                     "cannot open: file is not a database"},
                      DatabaseDamage{"its first page overwritten",
                                     [](const fs::path& file) { overwrite(file, 100, 3900); },
                                     "cannot open: database disk image is malformed"},
                      DatabaseDamage{"8 bytes of its second page flipped",
                                     [](const fs::path& file) { flip(file, 4096, 8); },
                                     "cannot open: database disk image is malformed"},
                      DatabaseDamage{"8 bytes of its third page flipped",
                                     [](const fs::path& file) { flip(file, 8192, 8); },
                                     "cannot open: database disk image is malformed"},
                      DatabaseDamage{"its last pages overwritten",
                                     [](const fs::path& file) {
                                       // Three 4096-byte blocks counted back from the file's end.
                                       overwrite(file, fs::file_size(file) - 3 * 4096, 3 * 4096);
                                     },
                                     "cannot read: database disk image is malformed"},
                      DatabaseDamage{"cut in half",
                                     [](const fs::path& file) {
                                       // Halving the file cuts away part of the recorded pages.
                                       fs::resize_file(file, fs::file_size(file) / 2);
                                     },
                                     "cannot open: database disk image is malformed"},
                      DatabaseDamage{"a FIFO",
                                     [](const fs::path& file) {
                                       fs::remove(file);
                                       // An assertion inside this void lambda ends only the
                                       // lambda, and the failure still marks the test.
                                       ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
                                     },
                                     "cannot open: a FIFO, not a regular file"}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// With nowhere to keep the history the run is kept, but it says so once and ends with status 3:
// the history it was asked to keep could not be written.
TEST_F(HistoryProgram, NoPlaceForTheHistoryIsSaidOnceWithTheSettingThatGivesOne) {
  // The same line is expected from both programs, each with its own prefix.
  const std::string nowhere =
      "no place for the history: HOME and XDG_DATA_HOME are unset; set KELDORAN_HISTORY=PATH or "
      "KELDORAN_HISTORY=off\n";
  // env -u removes all three variables, so neither the setting nor a default place exists.
  const std::string environment = "env -u HOME -u XDG_DATA_HOME -u KELDORAN_HISTORY ";
  const auto run =
      test::runShell(work_, environment + "KELDORAN_DRIVE=drive '" KELDORAN_BINARY "' -cpu");
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_NE(run.output.find("CPU Score:"), std::string::npos) << run.output;
  EXPECT_EQ(run.errors, "keldoran: " + nowhere);
  const auto listed =
      test::runShell(work_, environment + "'" KELDORAN_COMPARE_BINARY "' --history");
  EXPECT_EQ(listed.exitStatus, 1);
  EXPECT_EQ(listed.errors, "keldoran-compare: " + nowhere);
  // With KELDORAN_HISTORY=off the missing HOME does not matter: the run succeeds silently.
  const auto off = test::runShell(
      work_, environment + "KELDORAN_HISTORY=off KELDORAN_DRIVE=drive '" KELDORAN_BINARY "' -cpu");
  EXPECT_EQ(off.exitStatus, 0) << off.errors;
  EXPECT_EQ(off.errors, "");
}

// keldoran-compare reads KELDORAN_HISTORY as the program does: a directory it names is a refused
// setting (status 2); a default file that turned out a directory cannot be opened (status 1).
TEST_F(HistoryProgram, ADirectoryIsNoHistoryFile) {
  // Creates a directory where the default history file would be, under data/keldoran.
  fs::create_directories(work_ / "data" / "keldoran" / "history.db");
  const std::string compare = "'" KELDORAN_COMPARE_BINARY "' --history --host alpha";
  // A setting naming a directory is refused before any open, with status 2.
  const auto named = test::runShell(work_, "KELDORAN_HISTORY=data " + compare);
  EXPECT_EQ(named.exitStatus, 2);
  EXPECT_EQ(named.errors,
            "keldoran-compare: KELDORAN_HISTORY=data: not an accepted value (accepted: the path "
            "of a SQLite file (not a directory), a postgresql:// URL, or off)\n");
  const auto program = keldoran("data");
  EXPECT_EQ(program.exitStatus, 2);
  // keldoran refuses the same setting with the same text and only its own program name in front.
  EXPECT_EQ(program.errors, "keldoran: " + named.errors.substr(named.errors.find("KELDORAN_")));

  // Found through XDG_DATA_HOME, the path is a valid setting but cannot be opened, so the error
  // comes later and the status is 1.
  const auto byDefault =
      test::runShell(work_, "unset KELDORAN_HISTORY; XDG_DATA_HOME=\"$PWD/data\" " + compare);
  EXPECT_EQ(byDefault.exitStatus, 1);
  EXPECT_NE(byDefault.errors.find("history.db: cannot open: a directory"), std::string::npos)
      << byDefault.errors;
}

TEST_F(HistoryProgram, AReadOnlyHistoryCostsNotTheRunButStatusThree) {
  // A first run creates readonly.db, which is then made unwritable.
  ASSERT_EQ(keldoran("readonly.db").exitStatus, 0);
  fs::permissions(work_ / "readonly.db",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Permissions do not bind root: run as nobody then.
  const std::string asUser =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // When the tests run as root, the run is dropped to user and group 65534 so the read-only
  // permissions apply.
  const auto run = keldoran("readonly.db", asUser);
  EXPECT_EQ(run.exitStatus, 3) << run.errors;
  EXPECT_NE(run.output.find("CPU Score:"), std::string::npos) << run.output;
  // The line must start with the program's prefix and the file's name; the rest of the message is
  // left open.
  EXPECT_EQ(run.errors.rfind("keldoran: history readonly.db: ", 0), 0u) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
}

}  // namespace
}  // namespace keldoran
