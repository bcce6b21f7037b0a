// The rules of keldoran-compare's tasks, called directly: the history listing's cut to the newest,
// --strict, and the drift lookup.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ReportSamples.h"
#include "PostgresServer.h"
#include "ScratchDirectory.h"
#include "compare/EarlierRuns.h"
#include "compare/HistoryTask.h"
#include "compare/ReportsTask.h"
#include "figures/Statistics.h"

namespace keldoran {
namespace {

HistoryPlace placeOf(HistoryChoice choice, const std::filesystem::path& file = {}) {
  HistoryPlace place;
  place.choice = choice;
  place.file = file;
  return place;
}

RecordedRun runAt(std::optional<std::int64_t> utcSeconds) {
  RecordedRun run;
  run.report.utcSeconds = utcSeconds;
  return run;
}

HistoryComparison comparisonAt(std::int64_t utcSeconds) {
  HistoryComparison comparison;
  comparison.utcSeconds = utcSeconds;
  return comparison;
}

// Runs and comparisons by instant (-1: a run without one), and what stays of each for `last`.
struct NewestCase {
  const char* name;
  std::vector<std::int64_t> runs;
  std::vector<std::int64_t> comparisons;
  std::size_t last;
  std::vector<std::int64_t> keptRuns;
  std::vector<std::int64_t> keptComparisons;
};

class KeepNewest : public ::testing::TestWithParam<NewestCase> {};

TEST_P(KeepNewest, KeepsTheNewestOfRunsAndComparisonsTogether) {
  const NewestCase& c = GetParam();
  std::vector<RecordedRun> runs;
  for (const std::int64_t at : c.runs) runs.push_back(runAt(at < 0 ? std::nullopt : std::optional(at)));
  std::vector<HistoryComparison> comparisons;
  for (const std::int64_t at : c.comparisons) comparisons.push_back(comparisonAt(at));
  keepNewest(runs, comparisons, c.last);
  std::vector<std::int64_t> keptRuns, keptComparisons;
  for (const RecordedRun& run : runs) keptRuns.push_back(run.report.utcSeconds.value_or(-1));
  for (const HistoryComparison& comparison : comparisons)
    keptComparisons.push_back(comparison.utcSeconds);
  EXPECT_EQ(keptRuns, c.keptRuns);
  EXPECT_EQ(keptComparisons, c.keptComparisons);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, KeepNewest,
    ::testing::Values(
        NewestCase{"interleaved instants", {1, 3, 5}, {2, 4, 6}, 3, {5}, {4, 6}},
        NewestCase{"all fit", {1, 3}, {2}, 5, {1, 3}, {2}},
        NewestCase{"runs all older", {1, 2}, {3, 4, 5}, 2, {}, {4, 5}},
        NewestCase{"comparisons all older", {4, 5, 6}, {1, 2}, 2, {5, 6}, {}},
        NewestCase{"a tie drops the run first", {7}, {7}, 1, {}, {7}},
        NewestCase{"a run without an instant is the oldest", {-1, 9}, {3}, 2, {9}, {3}},
        NewestCase{"none", {1}, {2}, 0, {}, {}}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// A full run quiet of every warning, measured with `clock`.
Report quietRun(double cpu, const std::string& clock) {
  Report report = test::fullRunReport(cpu, 500, 400, 900);
  for (const Workload workload : kWorkloads) report.test(workload)->warnings.clear();
  report.overallWarnings.clear();
  report.warnings.clear();
  report.clock = clock;
  return report;
}

// --strict refuses a verdict, saying why in lines of their own, from reports that measured
// differently (status 1) or carry warnings (status 5); quiet reports alike are judged.
TEST(StrictComparison, RefusesUnlikeOrWarnedReportsAndJudgesTheRest) {
  CompareCommand command;
  command.strict = true;
  command.driftPercent = 0.0;
  const HistoryPlace off;
  Report warned = quietRun(900, "precise");
  warned.test(Workload::Video)->warnings = {"Video: other programs used 48% of 2 cores"};
  struct StrictCase {
    std::vector<NamedReport> reports;
    CompareExitStatus status;
    std::vector<std::string> complaints;
  };
  const std::vector<StrictCase> cases{
      {{{"a.json", quietRun(1000, "precise")}, {"b.json", quietRun(900, "ticks")}},
       CompareExitStatus::BadInput,
       {"not like with like: clock differs: a.json precise, b.json ticks"}},
      {{{"a.json", quietRun(1000, "precise")}, {"b.json", warned}},
       CompareExitStatus::Warned,
       {"b.json warned: Video: other programs used 48% of 2 cores",
        "--strict: no verdict from warned reports"}},
      {{{"a.json", quietRun(1000, "precise")}, {"b.json", quietRun(900, "precise")}},
       CompareExitStatus::Compared,
       {}},
  };
  for (const StrictCase& c : cases) {
    CompareOutcome outcome;
    judgeReports(command, c.reports, std::nullopt, off, outcome);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.complaints(), c.complaints);
    const bool judged = c.status == CompareExitStatus::Compared;
    EXPECT_EQ(outcome.said.size(), c.complaints.size() + (judged ? 1 : 0))
        << "a verdict's table only when nothing stands against it";
  }
}

// The drift is learned from this machine's own earlier runs, in a file or on a server; a history
// that is off or not made yet holds none, and one that cannot be read says why.
TEST(DriftLookup, ReadsThisHostsRunsAndSaysWhyAHistoryCannotBeRead) {
  test::ScratchDirectory scratch;
  test::PostgresServer server;
  ASSERT_EQ(server.failure(), "");
  HistoryPlace onServer = placeOf(HistoryChoice::Server);
  onServer.server = server.urlOf(server.freshDatabase());
  for (const HistoryPlace& place :
       {placeOf(HistoryChoice::File, scratch.path() / "h.db"), onServer}) {
    SCOPED_TRACE(historyNameOf(place));
    {
      auto opened = RunHistory::open(place);
      ASSERT_TRUE(std::holds_alternative<RunHistory>(opened)) << std::get<std::string>(opened);
      RunHistory& history = std::get<RunHistory>(opened);
      for (const double cpu : {1000.0, 1010.0}) {
        Report report = quietRun(cpu, "precise");
        report.dateTime = cpu == 1000.0 ? "2026-12-10T10:00:00+0000" : "2026-12-11T10:00:00+0000";
        report.utcSeconds = utcSecondsOf(report.dateTime);
        ASSERT_FALSE(history.record(report, thisHostName()));
      }
      ASSERT_FALSE(history.record(quietRun(2000, "precise"), "elsewhere"));
    }
    const auto found = earlierRunsIn(place, thisHostName());
    ASSERT_TRUE(std::holds_alternative<std::vector<RecordedRun>>(found))
        << std::get<std::string>(found);
    std::vector<double> medians;
    for (const RecordedRun& run : std::get<std::vector<RecordedRun>>(found))
      medians.push_back(run.report.test(Workload::Processor)->score);
    EXPECT_EQ(medians, (std::vector<double>{1000, 1010})) << "this host's, oldest first";
  }

  for (const HistoryPlace& none :
       {placeOf(HistoryChoice::Off), placeOf(HistoryChoice::File, scratch.path() / "no.db")}) {
    const auto nothing = earlierRunsIn(none, thisHostName());
    ASSERT_TRUE(std::holds_alternative<std::vector<RecordedRun>>(nothing));
    EXPECT_TRUE(std::get<std::vector<RecordedRun>>(nothing).empty());
  }
  scratch.writeFile("bad.db", std::string(4096, 'x'));
  const auto bad =
      earlierRunsIn(placeOf(HistoryChoice::File, scratch.path() / "bad.db"), thisHostName());
  ASSERT_TRUE(std::holds_alternative<std::string>(bad));
  EXPECT_NE(std::get<std::string>(bad).find("bad.db"), std::string::npos)
      << std::get<std::string>(bad);
  server.stop();
  const auto stopped = earlierRunsIn(onServer, thisHostName());
  ASSERT_TRUE(std::holds_alternative<std::string>(stopped));
  EXPECT_NE(std::get<std::string>(stopped).find(historyNameOf(onServer) + ": cannot connect: "),
            std::string::npos)
      << std::get<std::string>(stopped);
}

// A quiet full run whose CPU runs scored `cpu`, timed so on both clocks, made `hour` hours into
// December 2026.
Report cpuRunAt(int hour, const std::vector<double>& cpu) {
  Report report = quietRun(cpu[cpu.size() / 2], "precise");
  report.test(Workload::Processor)->statistics = statisticsOf(cpu);
  report = test::timedAsScored(std::move(report));
  char dateTime[32];
  std::snprintf(dateTime, sizeof dateTime, "2026-12-%02dT%02d:00:00+0000", 1 + hour / 24,
                hour % 24);
  report.dateTime = dateTime;
  report.utcSeconds = utcSecondsOf(report.dateTime);
  return report;
}

// Reports made apart are judged within the drift of the runs made before them: the two reports,
// recorded one after the other as the program records every run, are no pair of that drift (else
// a slowdown would always be its own allowance). A history that cannot be read says so.
TEST(DriftLookup, LearnsOnlyFromRunsBeforeTheReportsAndSaysWhyItCannot) {
  test::ScratchDirectory scratch;
  const auto file = scratch.path() / "h.db";
  const Report baseline = cpuRunAt(100, {995, 1000, 1005});
  const Report slower = cpuRunAt(101, {945, 950, 955});
  {
    auto opened = RunHistory::open(file);
    ASSERT_TRUE(std::holds_alternative<RunHistory>(opened)) << std::get<std::string>(opened);
    RunHistory& history = std::get<RunHistory>(opened);
    // Enough pairs for each clock's drift to hold with 97.5 %.
    for (int hour = 0; hour <= kDriftPairsForEachClock; ++hour)
      ASSERT_FALSE(history.record(cpuRunAt(hour, {999, 1000.0 + hour % 2, 1001}), thisHostName()));
    ASSERT_FALSE(history.record(baseline, thisHostName()));
    ASSERT_FALSE(history.record(slower, thisHostName()));
  }
  scratch.writeFile("bad.db", std::string(4096, 'x'));
  CompareCommand command;
  command.format = CompareFormat::Json;
  struct Case {
    HistoryPlace place;
    const char* verdict;
    std::vector<std::string> complaints;
  };
  const std::vector<Case> cases{
      {placeOf(HistoryChoice::File, file), "slower", {}},
      {placeOf(HistoryChoice::File, scratch.path() / "bad.db"), "-",
       {"drift unknown: history " + (scratch.path() / "bad.db").string() +
        ": cannot open: file is not a database"}},
  };
  for (const Case& c : cases) {
    CompareOutcome outcome;
    judgeReports(command, {{"a.json", baseline}, {"b.json", slower}}, std::nullopt, c.place,
                 outcome);
    EXPECT_EQ(outcome.complaints(), c.complaints);
    ASSERT_EQ(outcome.said.back().channel, Said::Channel::Output);
    const auto cpu =
        nlohmann::json::parse(outcome.said.back().text)["reports"][1]["scores"]["cpu"];
    EXPECT_EQ(cpu["verdict"], c.verdict) << cpu.dump();
  }
}

}  // namespace
}  // namespace keldoran
