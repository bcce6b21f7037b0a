#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <variant>
#include <vector>

#include "CaseName.h"
#include "HistoryStores.h"
#include "history/HistoryCopy.h"
#include "history/ServerAddress.h"
#include "report/UtcInstant.h"

// Every behaviour of the history, once on each store: a SQLite file and a PostgreSQL server.
namespace keldoran {
namespace {

namespace fs = std::filesystem;

INSTANTIATE_TEST_SUITE_P(EachStore, HistoryStores,
                         ::testing::Values(Store::Sqlite, Store::Postgres), storeName);

TEST_P(HistoryStores, GivesBackAHostsNewestRunsByInstantOldestFirstAndRecordsAReportOnce) {
  RunHistory history = opened(place_);
  EXPECT_FALSE(history.record(runAt("2026-12-01T10:00:00+0000", 100), "alpha"));
  EXPECT_FALSE(history.record(runAt("2026-12-03T10:00:00+0000", 300), "alpha"));
  // Later by the clock's text, earlier as an instant: 08:30 UTC.
  EXPECT_FALSE(history.record(runAt("2026-12-02T10:30:00+0200", 200), "alpha"));
  EXPECT_FALSE(history.record(runAt("2026-12-02T09:00:00+0000", 250), "alpha"));
  EXPECT_FALSE(history.record(runAt("2026-12-04T10:00:00+0000", 999), "beta"));
  EXPECT_FALSE(history.record(runAt("2026-12-02T09:00:00+0000", 250), "alpha")) << "again";
  EXPECT_EQ(history.runCount(), 5u);
  const auto found = history.query({"alpha", utcSecondsOf("2026-12-02T08:00:00Z"), 5});
  ASSERT_TRUE(std::holds_alternative<std::vector<RecordedRun>>(found))
      << std::get<std::string>(found);
  const auto& runs = std::get<std::vector<RecordedRun>>(found);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].report, runAt("2026-12-02T10:30:00+0200", 200));
  EXPECT_EQ(runs[0].dateTime, "2026-12-02T10:30:00+0200");
  EXPECT_EQ(runs[1].report.test(Workload::Processor)->score, 250);
  EXPECT_EQ(runs[2].host, "alpha");
  EXPECT_EQ(runs[2].report.test(Workload::Processor)->score, 300);
  const auto newest = history.query({"alpha", std::nullopt, 1});
  ASSERT_EQ(std::get<std::vector<RecordedRun>>(newest).size(), 1u);
  EXPECT_EQ(std::get<std::vector<RecordedRun>>(newest)[0].report.test(Workload::Processor)->score,
            300);
}

// An import says what it added: a report recorded before, under any host, or given twice, is
// counted as already there.
TEST_P(HistoryStores, RecordingManyCountsWhatWasAlreadyThere) {
  RunHistory history = opened(place_);
  const Report first = runAt("2026-12-01T10:00:00+0000", 100);
  const Report second = runAt("2026-12-02T10:00:00+0000", 200);
  const Report third = runAt("2026-12-03T10:00:00+0000", 300);
  ASSERT_FALSE(history.record(first, "beta"));
  const auto outcome =
      history.recordAll(std::vector<Report>{second, first, third, second}, "alpha");
  ASSERT_TRUE(std::holds_alternative<RecordCounts>(outcome)) << std::get<std::string>(outcome);
  EXPECT_EQ(std::get<RecordCounts>(outcome).recorded, 2u);
  EXPECT_EQ(std::get<RecordCounts>(outcome).alreadyThere, 2u);
  EXPECT_EQ(history.runCount(), 3u);
}

TEST_P(HistoryStores, TwoProgramsRecordingAtOnceAreBothRecorded) {
  opened(place_);
  constexpr int kRunsEach = 40;
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      int failures = 0;
      for (int run = 0; run < kRunsEach; ++run) {
        auto outcome = RunHistory::open(place_);
        if (std::holds_alternative<std::string>(outcome) ||
            std::get<RunHistory>(outcome).record(
                runAt("2026-12-0" + std::to_string(child + 1) + "T" + std::to_string(run), run + 1),
                "host" + std::to_string(child)))
          ++failures;
      }
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RunHistory history = opened(place_);
  EXPECT_EQ(history.runCount(), 2u * kRunsEach);
  for (const char* host : {"host0", "host1"})
    EXPECT_EQ(std::get<std::vector<RecordedRun>>(history.query({host, std::nullopt, 1000})).size(),
              static_cast<std::size_t>(kRunsEach));
}

// A failure inside recording is named by the database's own words for it, not by a later call's.
TEST_P(HistoryStores, ARecordThatFailsSaysWhyTheDatabaseRefusedIt) {
  opened(place_);
  runSql(
      GetParam() == Store::Sqlite
          ? "CREATE TRIGGER refuse BEFORE INSERT ON runs "
            "BEGIN SELECT RAISE(ABORT, 'no room for runs'); END;"
          : "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN RAISE EXCEPTION 'no room for runs'; END$$;"
            "CREATE TRIGGER refuse BEFORE INSERT ON runs FOR EACH ROW EXECUTE FUNCTION refuse();");
  RunHistory history = opened(place_);
  const Report report = runAt("2026-12-01T10:00:00+0000", 100);
  const std::string refused =
      "history " + historyNameOf(place_) + ": cannot record: no room for runs";
  EXPECT_EQ(history.record(report, "alpha"), refused);
  const auto both = history.recordAll(std::vector<Report>{report, report}, "alpha");
  ASSERT_TRUE(std::holds_alternative<std::string>(both));
  EXPECT_EQ(std::get<std::string>(both), refused);
  EXPECT_EQ(history.runCount(), 0u);
  EXPECT_EQ(history.setupCount(), 0u) << "a refused record leaves nothing behind";
}

// Five runs of one machine and build, each with its own time, machine state, warnings and
// figures, keep one setup; another build makes a second.
TEST_P(HistoryStores, RunsOfOneSetupShareOneSetupRowAndEachReadsBackWhole) {
  RunHistory history = opened(place_);
  std::vector<Report> runs;
  for (int run = 0; run < 5; ++run) {
    Report report = runAt("2026-12-0" + std::to_string(run + 1) + "T10:00:00+0000", 100 + run);
    report.runs = 3 + run;
    report.machineAtStart->dateTimeUtc = "2026-12-0" + std::to_string(run + 1) + "T09:59:40Z";
    report.machineAtStart->memoryAvailableKibibytes = 3000000 - run * 1000;
    report.machineAtEnd->dateTimeUtc = report.dateTime.substr(0, 19) + "Z";
    report.machineAtEnd->loadAverage1Minute = 0.5 * run;
    report.warnings = {"Machine busy: load " + std::to_string(run) + " on 2 cores at the end"};
    report.overallInterval->lower = 890 - run;
    report.targetMet = run % 2 == 0;
    runs.push_back(report);
    ASSERT_FALSE(history.record(report, "alpha"));
  }
  EXPECT_EQ(history.runCount(), 5u);
  EXPECT_EQ(history.setupCount(), 1u);
  const std::vector<RecordedRun> found = runsOf(history, {"alpha", std::nullopt, 10});
  ASSERT_EQ(found.size(), runs.size());
  for (std::size_t index = 0; index < runs.size(); ++index)
    EXPECT_EQ(found[index].report, runs[index]);
  Report otherBuild = runAt("2026-12-06T10:00:00+0000", 105);
  otherBuild.compiler = "Clang 16.0.6";
  ASSERT_FALSE(history.record(otherBuild, "alpha"));
  EXPECT_EQ(history.setupCount(), 2u);
}

// A history opened to read makes no tables and takes no record.
TEST_P(HistoryStores, ReadingMakesNothingAndTakesNoRecord) {
  auto empty = RunHistory::open(place_, HistoryAccess::Read);
  ASSERT_TRUE(std::holds_alternative<RunHistory>(empty)) << std::get<std::string>(empty);
  EXPECT_TRUE(runsOf(std::get<RunHistory>(empty), {"alpha", std::nullopt, 10}).empty());
  {
    RunHistory writer = opened(place_);
    ASSERT_FALSE(writer.record(runAt("2026-12-01T10:00:00+0000", 100), "alpha"));
  }
  auto reader = RunHistory::open(place_, HistoryAccess::Read);
  ASSERT_TRUE(std::holds_alternative<RunHistory>(reader)) << std::get<std::string>(reader);
  RunHistory& history = std::get<RunHistory>(reader);
  EXPECT_EQ(runsOf(history, {"alpha", std::nullopt, 10}).size(), 1u);
  const auto refused = history.record(runAt("2026-12-02T10:00:00+0000", 200), "alpha");
  ASSERT_TRUE(refused.has_value()) << "a history opened to read takes no record";
  EXPECT_NE(refused->find(GetParam() == Store::Sqlite ? "readonly" : "read-only transaction"),
            std::string::npos)
      << *refused;
  EXPECT_EQ(opened(place_).runCount(), 1u);
}

TEST_P(HistoryStores, ANewerSchemaIsRefusedInOneLine) {
  // A version is read as the 64-bit number it is, never cut to a smaller one.
  for (const std::string& version : {std::to_string(kHistorySchemaVersion + 1), std::string("99"),
                                     std::string("2147483648"), std::string("99999999999999")}) {
    opened(place_);
    runSql("UPDATE meta SET value = '" + version + "';");
    for (const HistoryAccess access : {HistoryAccess::Record, HistoryAccess::Read}) {
      const auto refused = RunHistory::open(place_, access);
      ASSERT_TRUE(std::holds_alternative<std::string>(refused));
      EXPECT_EQ(std::get<std::string>(refused), "history " + historyNameOf(place_) +
                                                    ": made by a newer keldoran (schema " +
                                                    version + ", this one knows up to " +
                                                    std::to_string(kHistorySchemaVersion) + ")");
    }
    runSql("UPDATE meta SET value = '" + std::to_string(kHistorySchemaVersion) + "';");
  }
}

TEST_P(HistoryStores, AComparisonIsRecordedWithItsRounds) {
  RunHistory history = opened(place_);
  ASSERT_FALSE(history.record(runAt("2026-12-19T10:00:00+0000", 100), "gamma"));
  expectComparisonKept(history, comparisonEndingAt(*utcSecondsOf("2026-12-20T10:02:00Z")), "gamma",
                       1);
}

// A machine joins the fleet with its past: its SQLite history copied in once, however often.
TEST_P(HistoryStores, AMachinesHistoryIsCopiedInOnceWithItsHostsAndComparisons) {
  const fs::path file = scratch_.path() / "machine.db";
  {
    RunHistory machine = opened(file);
    ASSERT_FALSE(machine.record(runAt("2026-12-01T10:00:00+0000", 100), "alpha"));
    ASSERT_FALSE(machine.record(runAt("2026-12-03T10:00:00+0000", 300), "alpha"));
    ASSERT_FALSE(machine.record(runAt("2026-12-02T10:00:00+0000", 200), "beta"));
    const auto compared =
        machine.recordComparison(comparisonEndingAt(*utcSecondsOf("2026-12-20T10:02:00Z")), "beta");
    ASSERT_TRUE(std::holds_alternative<RecordCounts>(compared));
  }
  RunHistory fleet = opened(place_);
  ASSERT_FALSE(fleet.record(runAt("2026-12-01T10:00:00+0000", 100), "alpha")) << "there already";
  auto machine = RunHistory::open(file, HistoryAccess::Read);
  ASSERT_TRUE(std::holds_alternative<RunHistory>(machine)) << std::get<std::string>(machine);
  for (const auto& [runs, comparisons] : {std::pair{RecordCounts{2, 1}, RecordCounts{1, 0}},
                                          std::pair{RecordCounts{0, 3}, RecordCounts{0, 1}}}) {
    const auto copied = copyHistory(std::get<RunHistory>(machine), fleet);
    ASSERT_TRUE(std::holds_alternative<CopyCounts>(copied)) << std::get<std::string>(copied);
    EXPECT_EQ(std::get<CopyCounts>(copied).runs.recorded, runs.recorded);
    EXPECT_EQ(std::get<CopyCounts>(copied).runs.alreadyThere, runs.alreadyThere);
    EXPECT_EQ(std::get<CopyCounts>(copied).comparisons.recorded, comparisons.recorded);
    EXPECT_EQ(std::get<CopyCounts>(copied).comparisons.alreadyThere, comparisons.alreadyThere);
  }
  EXPECT_EQ(fleet.runCount(), 5u) << "three runs and two rounds, each once";
  const auto hosts = fleet.hosts();
  ASSERT_TRUE(std::holds_alternative<std::vector<HostRuns>>(hosts)) << std::get<std::string>(hosts);
  EXPECT_EQ(
      std::get<std::vector<HostRuns>>(hosts),
      (std::vector<HostRuns>{
          {"alpha", 2, utcSecondsOf("2026-12-01T10:00Z"), utcSecondsOf("2026-12-03T10:00Z")},
          {"beta", 3, utcSecondsOf("2026-12-02T10:00Z"), utcSecondsOf("2026-12-20T10:01Z")}}));
  EXPECT_EQ(std::get<std::vector<HostRuns>>(hosts),
            std::get<std::vector<HostRuns>>(std::get<RunHistory>(machine).hosts()));
  const auto kept = fleet.comparisons({"beta", std::nullopt, 10});
  ASSERT_TRUE(std::holds_alternative<std::vector<HistoryComparison>>(kept));
  const auto& comparisons = std::get<std::vector<HistoryComparison>>(kept);
  ASSERT_EQ(comparisons.size(), 1u);
  const HistoryComparison given = comparisonEndingAt(*utcSecondsOf("2026-12-20T10:02:00Z"));
  EXPECT_EQ(comparisons[0].scores, given.scores);
  EXPECT_EQ(comparisons[0].baseline, given.baseline);
  EXPECT_EQ(comparisons[0].candidate, given.candidate);
}

// A comparison spoiled after it was recorded: what no --run could have written, in each store's
// words (none where the store's types forbid it), and what the one line says of it.
struct ComparisonDamage {
  const char* name;
  std::string sqlite;
  std::string postgres;
  std::string says;
};

TEST_P(HistoryStores, AComparisonNoRunCouldHaveRecordedIsDamage) {
  const ComparisonDamage cases[] = {
      {"a ratio beyond any", "UPDATE comparisons SET cpuRatio = 9e999;",
       "UPDATE comparisons SET cpuRatio = 'Infinity';",
       "its cpu ratio inf is no ratio of two scores"},
      {"a negative ratio", "UPDATE comparisons SET cpuRatio = -1;",
       "UPDATE comparisons SET cpuRatio = -1;", "its cpu ratio -1 is no ratio of two scores"},
      {"a ratio stored as text", "UPDATE comparisons SET overallRatio = 'abc';", "",
       "a number is stored as text"},
      {"rounds beyond what a 32-bit count holds", "UPDATE comparisons SET rounds = 1099511627778;",
       "UPDATE comparisons SET rounds = 1099511627778;",
       "it has 1099511627778 rounds, not 1 to 1000"},
      {"a verdict no rule gives", "UPDATE comparisons SET cpuVerdict = 'fast';",
       "UPDATE comparisons SET cpuVerdict = 'fast';",
       "its cpu verdict is none of faster, slower, same or -"},
      {"a program longer than any text it keeps",
       "UPDATE comparisons SET baselineProgram = printf('%5000s', 'a');",
       "UPDATE comparisons SET baselineProgram = repeat('a', 5000);",
       "its baseline program is longer than 4096 bytes"},
  };
  RunHistory history = opened(place_);
  const auto recorded =
      history.recordComparison(comparisonEndingAt(*utcSecondsOf("2026-12-20T10:02:00Z")), "gamma");
  ASSERT_TRUE(std::holds_alternative<RecordCounts>(recorded)) << std::get<std::string>(recorded);
  runSql("CREATE TABLE kept AS SELECT * FROM comparisons;");
  std::string restored = "UPDATE comparisons SET ";
  for (const char* column : {"rounds", "baselineProgram", "cpuRatio", "cpuVerdict", "overallRatio"})
    restored += std::string(column) + " = (SELECT " + column + " FROM kept), ";
  restored.replace(restored.size() - 2, 2, ";");
  for (const ComparisonDamage& damage : cases) {
    const std::string& sql = GetParam() == Store::Sqlite ? damage.sqlite : damage.postgres;
    if (sql.empty()) continue;
    runSql(sql);
    const auto found = history.comparisons({"gamma", std::nullopt, 10});
    ASSERT_TRUE(std::holds_alternative<std::string>(found)) << damage.name;
    EXPECT_EQ(
        std::get<std::string>(found),
        "history " + historyNameOf(place_) + ": a recorded comparison is damaged: " + damage.says)
        << damage.name;
    runSql(restored);
  }
  EXPECT_TRUE(std::holds_alternative<std::vector<HistoryComparison>>(
      history.comparisons({"gamma", std::nullopt, 10})))
      << "the comparison as recorded reads back";
}

// A text longer than a column of its own keeps: refused when recorded, damage when found there.
TEST_P(HistoryStores, TextLongerThanAColumnKeepsIsRefusedAndFoundDamaged) {
  RunHistory history = opened(place_);
  const std::string longHost(kLongestHistoryText + 1, 'h');
  EXPECT_EQ(
      history.record(runAt("2026-12-01T10:00:00+0000", 100), longHost),
      "history " + historyNameOf(place_) + ": cannot record: host name is longer than 4096 bytes");
  HistoryComparison comparison = comparisonEndingAt(*utcSecondsOf("2026-12-20T10:02:00Z"));
  comparison.candidateProgram = "/" + std::string(kLongestHistoryText, 'p');
  const auto refused = history.recordComparison(comparison, "gamma");
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused),
            "history " + historyNameOf(place_) +
                ": cannot record: candidate program is longer than 4096 bytes");
  ASSERT_FALSE(history.record(runAt("2026-12-01T10:00:00+0000", 100), "alpha"));
  runSql(GetParam() == Store::Sqlite ? "UPDATE runs SET host = printf('%5000s', 'a');"
                                     : "UPDATE runs SET host = repeat('a', 5000);");
  const auto hosts = history.hosts();
  ASSERT_TRUE(std::holds_alternative<std::string>(hosts));
  EXPECT_EQ(std::get<std::string>(hosts),
            "history " + historyNameOf(place_) +
                ": a recorded run is damaged: its host name is longer than 4096 bytes");
}

// A schema version that is no number is damage, never a history without tables.
TEST_P(HistoryStores, ASchemaVersionThatIsNoNumberIsDamage) {
  opened(place_);
  for (const std::string version : {"abc", "", "-3", "4x", "0"}) {
    runSql("UPDATE meta SET value = '" + version + "';");
    for (const HistoryAccess access : {HistoryAccess::Record, HistoryAccess::Read}) {
      const auto refused = RunHistory::open(place_, access);
      ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << version;
      EXPECT_EQ(std::get<std::string>(refused),
                "history " + historyNameOf(place_) +
                    ": cannot open: damaged: its schema version is \"" + version +
                    "\", not a version number");
    }
  }
}

// Machines that start together on an empty history make its schema once, none failing.
TEST_P(HistoryStores, ProgramsOpeningAnEmptyHistoryAtOnceMakeItsSchemaOnce) {
  constexpr int kPrograms = 4;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t children[kPrograms];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(gate[1]);
      char ignored;
      while (read(gate[0], &ignored, 1) > 0) {
      }  // all go once the gate closes
      const auto outcome = RunHistory::open(place_);
      if (auto* reason = std::get_if<std::string>(&outcome))
        std::fprintf(stderr, "%s\n", reason->c_str());
      _exit(std::holds_alternative<RunHistory>(outcome) ? 0 : 1);
    }
  }
  close(gate[0]);
  close(gate[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a program failed to open it";
  }
  EXPECT_EQ(opened(place_).runCount(), 0u);
  if (GetParam() == Store::Postgres)
    runSql(
        "DO $$BEGIN IF (SELECT count(DISTINCT xmin::text) FROM (SELECT xmin FROM pg_class WHERE"
        " relname IN ('meta', 'setups', 'runs', 'comparisons') UNION ALL SELECT xmin FROM meta)"
        " made) <> 1 THEN RAISE EXCEPTION 'the schema was made by more than one program'; END IF;"
        " END$$;");
}

// How a server is named in every line: its URL, never its password.
TEST(ServerAddressTest, IsAPostgresUrlNamedWithoutItsPassword) {
  struct AddressCase {
    const char* setting;
    bool server;
    const char* named;
  };
  const AddressCase cases[] = {
      {"postgresql:///fleet?host=/run/postgresql", true,
       "postgresql:///fleet?host=/run/postgresql"},
      {"postgres://ann:s3cret@db.example:5433/fleet", true, "postgres://ann@db.example:5433/fleet"},
      {"postgresql://ann:p@ss@db/fleet", true, "postgresql://ann@db/fleet"},
      {"postgresql://db/fleet?password=s3cret&connect_timeout=2", true,
       "postgresql://db/fleet?connect_timeout=2"},
      {"postgresql://ann@db?sslmode=require&password=s3cret", true,
       "postgresql://ann@db?sslmode=require"},
      {"postgresql://ann:s3cret@", true, "postgresql://ann@"},
      {"postgresql:/fleet", false, ""},
      {"runs/postgresql://x.db", false, ""},
      {"mysql://db/fleet", false, ""},
  };
  for (const AddressCase& address : cases) {
    EXPECT_EQ(isServerAddress(address.setting), address.server) << address.setting;
    if (address.server) {
      EXPECT_EQ(serverNameOf(address.setting), address.named) << address.setting;
    }
  }
}

}  // namespace
}  // namespace keldoran
