#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "PostgresServer.h"
#include "ReportSamples.h"
#include "ScratchDirectory.h"
#include "ShellRun.h"
#include "history/RunHistory.h"
#include "report/UtcInstant.h"

namespace keldoran {

inline Report runAt(const std::string& dateTime, double cpu) {
  Report report = test::fullRunReport(cpu, 500, 400, 900);
  report.dateTime = dateTime;
  report.utcSeconds = utcSecondsOf(dateTime);
  return report;
}

inline std::vector<RecordedRun> runsOf(RunHistory& history, const HistoryQuery& query) {
  auto found = history.query(query);
  if (auto* reason = std::get_if<std::string>(&found)) ADD_FAILURE() << *reason;
  return std::holds_alternative<std::string>(found)
             ? std::vector<RecordedRun>{}
             : std::move(std::get<std::vector<RecordedRun>>(found));
}

template <typename Place>
RunHistory opened(const Place& place) {
  auto outcome = RunHistory::open(place);
  if (auto* reason = std::get_if<std::string>(&outcome)) ADD_FAILURE() << *reason;
  return std::move(std::get<RunHistory>(outcome));
}

// A comparison of one round on the processor, ended at `utcSeconds`; a ratio that only reads
// back the same when every bit of it is kept.
inline HistoryComparison comparisonEndingAt(std::int64_t utcSeconds) {
  HistoryComparison comparison;
  comparison.utcSeconds = utcSeconds;
  comparison.rounds = 1;
  comparison.option = "-cpu";
  comparison.baselineProgram = "/opt/a/keldoran";
  comparison.candidateProgram = "/opt/b/keldoran";
  comparison.scores[indexOf(Workload::Processor)] = ComparisonScore{0.9, "slower"};
  comparison.scores[kWorkloadCount] = ComparisonScore{1.0 / 3, "same"};
  comparison.baseline = {runAt("2026-12-20T10:00:00+0000", 100)};
  comparison.candidate = {runAt("2026-12-20T10:01:00+0000", 90)};
  return comparison;
}

// Records the comparison under `host`, who has `runs` runs of its own, and finds it kept once with
// its verdicts, its rounds no runs of their own, and chosen by its instant.
inline void expectComparisonKept(RunHistory& history, const HistoryComparison& comparison,
                                 const std::string& host, std::size_t runs) {
  const auto recorded = history.recordComparison(comparison, host);
  ASSERT_TRUE(std::holds_alternative<RecordCounts>(recorded)) << std::get<std::string>(recorded);
  EXPECT_EQ(std::get<RecordCounts>(recorded).recorded, 2u);
  EXPECT_EQ(runsOf(history, {host, std::nullopt, 10}).size(), runs) << "its rounds are no runs";
  const auto found = history.comparisons({host, std::nullopt, 10});
  ASSERT_TRUE(std::holds_alternative<std::vector<HistoryComparison>>(found))
      << std::get<std::string>(found);
  const auto& comparisons = std::get<std::vector<HistoryComparison>>(found);
  ASSERT_EQ(comparisons.size(), 1u);
  EXPECT_EQ(comparisons[0].host, host);
  EXPECT_EQ(comparisons[0].utcSeconds, comparison.utcSeconds);
  EXPECT_EQ(comparisons[0].option, comparison.option);
  EXPECT_EQ(comparisons[0].candidateProgram, comparison.candidateProgram);
  EXPECT_EQ(comparisons[0].baseline, comparison.baseline);
  EXPECT_EQ(comparisons[0].candidate, comparison.candidate);
  EXPECT_EQ(comparisons[0].scores, comparison.scores);
  EXPECT_TRUE(std::get<std::vector<HistoryComparison>>(
                  history.comparisons({host, comparison.utcSeconds + 1, 10}))
                  .empty())
      << "--since chooses comparisons by their instant too";
}

// The server of this test program, made once and stopped when the program ends.
inline test::PostgresServer& sharedServer() {
  static test::PostgresServer server;
  return server;
}

enum class Store { Sqlite, Postgres };

inline std::string storeName(const ::testing::TestParamInfo<Store>& info) {
  return info.param == Store::Sqlite ? "Sqlite" : "Postgres";
}

// A history of each store, fresh for every test: a file made on demand, or a new database on the
// shared server.
class HistoryStores : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    if (GetParam() == Store::Sqlite) {
      place_ = {
          HistoryChoice::File, scratch_.path() / "made" / "on" / "demand" / "history.db", {}, {}};
      return;
    }
    ASSERT_EQ(sharedServer().failure(), "");
    database_ = sharedServer().freshDatabase();
    place_ = {HistoryChoice::Server, {}, sharedServer().urlOf(database_), {}};
    ASSERT_EQ(sharedServer().failure(), "");
  }

  // Runs statements in the history behind the program's back, as its sqlite3 or the server would.
  void runSql(const std::string& sql) {
    if (GetParam() == Store::Postgres) {
      const auto failure = sharedServer().run(database_, sql);
      ASSERT_FALSE(failure) << *failure;
      return;
    }
    scratch_.writeFile("statements.sql", sql);
    const auto ran =
        test::runShell(scratch_.path(), "sqlite3 '" + place_.file.string() + "' < statements.sql");
    ASSERT_EQ(ran.exitStatus, 0) << ran.errors;
  }

  test::ScratchDirectory scratch_;
  std::string database_;  // on the server
  HistoryPlace place_;
};

}  // namespace keldoran
