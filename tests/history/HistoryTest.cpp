#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <variant>

#include "ReportSamples.h"
#include "ScratchDirectory.h"
#include "ShellRun.h"
#include "history/RunHistory.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;

Report runAt(const std::string& dateTime, double cpu) {
  Report report = test::fullRunReport(cpu, 500, 400, 900);
  report.dateTime = dateTime;
  return report;
}

RunHistory opened(const fs::path& file) {
  auto outcome = RunHistory::open(file);
  if (auto* reason = std::get_if<std::string>(&outcome)) ADD_FAILURE() << *reason;
  return std::move(std::get<RunHistory>(outcome));
}

class HistoryFile : public ::testing::Test {
 protected:
  test::ScratchDirectory scratch_;
  fs::path file_ = scratch_.path() / "made" / "on" / "demand" / "history.db";
};

TEST_F(HistoryFile, GivesBackTheNewestRunsOfAHostOldestFirstAndRecordsAReportOnce) {
  RunHistory history = opened(file_);
  EXPECT_FALSE(history.record(runAt("2026-12-01T10:00:00+0000", 100), "alpha"));
  EXPECT_FALSE(history.record(runAt("2026-12-03T10:00:00+0000", 300), "alpha"));
  EXPECT_FALSE(history.record(runAt("2026-12-02T10:00:00+0000", 200), "alpha"));
  EXPECT_FALSE(history.record(runAt("2026-12-04T10:00:00+0000", 999), "beta"));
  EXPECT_FALSE(history.record(runAt("2026-12-02T10:00:00+0000", 200), "alpha")) << "again";
  EXPECT_EQ(history.runCount(), 4u);
  const auto found = history.query({"alpha", "2026-12-02", 5});
  ASSERT_TRUE(std::holds_alternative<std::vector<RecordedRun>>(found));
  const auto& runs = std::get<std::vector<RecordedRun>>(found);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].report, runAt("2026-12-02T10:00:00+0000", 200));
  EXPECT_EQ(runs[1].host, "alpha");
  EXPECT_EQ(runs[1].report.test(Workload::Processor)->score, 300);
  const auto last = history.query({"", "", 1});
  ASSERT_EQ(std::get<std::vector<RecordedRun>>(last).size(), 1u);
  EXPECT_EQ(std::get<std::vector<RecordedRun>>(last)[0].host, "beta");
}

TEST_F(HistoryFile, TwoProgramsRecordingAtOnceAreBothRecorded) {
  opened(file_);
  constexpr int kRunsEach = 40;
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      int failures = 0;
      for (int run = 0; run < kRunsEach; ++run) {
        auto outcome = RunHistory::open(file_);
        if (std::holds_alternative<std::string>(outcome) ||
            std::get<RunHistory>(outcome).record(
                runAt("2026-12-0" + std::to_string(child + 1) + "T" + std::to_string(run), run),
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
  RunHistory history = opened(file_);
  EXPECT_EQ(history.runCount(), 2u * kRunsEach);
  for (const char* host : {"host0", "host1"})
    EXPECT_EQ(std::get<std::vector<RecordedRun>>(history.query({host, "", 1000})).size(),
              static_cast<std::size_t>(kRunsEach));
}

TEST_F(HistoryFile, ADamagedOrNewerFileIsOneLineNamingIt) {
  scratch_.writeFile("damaged.db", std::string(4096, 'x'));
  const auto damaged = RunHistory::open(scratch_.path() / "damaged.db");
  ASSERT_TRUE(std::holds_alternative<std::string>(damaged));
  EXPECT_EQ(std::get<std::string>(damaged), "history " + (scratch_.path() / "damaged.db").string() +
                                                ": cannot open: file is not a database");
  const fs::path newer = scratch_.path() / "newer.db";
  opened(newer);
  ASSERT_EQ(test::runShell(scratch_.path(),
                              "sqlite3 newer.db \"UPDATE meta SET value = '99'\"")
                .exitStatus,
            0);
  const auto refused = RunHistory::open(newer);
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_NE(std::get<std::string>(refused).find("made by a newer keldoran (schema 99"),
            std::string::npos);
}

TEST(HistoryPath, FollowsTheSettingThenXdgThenHome) {
  const auto lookup = [](const char* dataHome) {
    return [dataHome](const char* name) -> const char* {
      if (std::string(name) == "XDG_DATA_HOME") return dataHome;
      if (std::string(name) == "HOME") return "/home/ann";
      return nullptr;
    };
  };
  EXPECT_EQ(historyPathOf("off", lookup("/x")), std::nullopt);
  EXPECT_EQ(historyPathOf("runs.db", lookup("/x")), fs::path("runs.db"));
  EXPECT_EQ(historyPathOf("", lookup("/data")), fs::path("/data/keldoran/history.db"));
  EXPECT_EQ(historyPathOf("", lookup(nullptr)),
            fs::path("/home/ann/.local/share/keldoran/history.db"));
  EXPECT_EQ(historyPathOf("", lookup("relative")),
            fs::path("/home/ann/.local/share/keldoran/history.db"));
}

// The real program: a history that cannot be written never costs the run, but says so.
class HistoryProgram : public ::testing::Test {
 protected:
  HistoryProgram() {
    fs::create_directories(work_ / "drive");
    fs::permissions(work_, fs::perms::all);
    fs::permissions(work_ / "drive", fs::perms::all);
  }

  test::ShellOutcome keldoran(const std::string& history, const std::string& asUser = "") {
    return test::runShell(work_, asUser + "env KELDORAN_DRIVE=drive KELDORAN_HISTORY=" +
                                        history + " '" KELDORAN_BINARY "' -cpu");
  }

  test::ScratchDirectory scratch_;
  fs::path work_ = scratch_.path();
};

TEST_F(HistoryProgram, ACompletedRunIsRecordedAndListed) {
  const auto run = keldoran("runs.db");
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  const auto listed = test::runShell(
      work_, "KELDORAN_HISTORY=runs.db '" KELDORAN_COMPARE_BINARY "' --history --last 5");
  EXPECT_EQ(listed.exitStatus, 0) << listed.errors;
  EXPECT_NE(listed.output.find(thisHostName().substr(0, 12)), std::string::npos) << listed.output;
  EXPECT_EQ(keldoran("off").exitStatus, 0);
  EXPECT_FALSE(fs::exists(work_ / "off"));
}

TEST_F(HistoryProgram, ImportingTheSameReportsTwiceRecordsThemOnce) {
  scratch_.writeFile("a.json", test::textOf(runAt("2026-12-01T10:00:00+0000", 100)));
  scratch_.writeFile("b.json", test::textOf(runAt("2026-12-02T10:00:00+0000", 90)));
  const std::string compare = "KELDORAN_HISTORY=fleet.db '" KELDORAN_COMPARE_BINARY "' ";
  for (int time = 0; time < 2; ++time) {
    const auto imported = test::runShell(work_, compare + "--import --host box7 a.json b.json");
    EXPECT_EQ(imported.exitStatus, 0) << imported.errors;
  }
  const auto listed = test::runShell(work_, compare + "--history --host box7");
  EXPECT_EQ(listed.exitStatus, 0) << listed.errors;
  EXPECT_EQ(listed.output,
            "date and time             host          CPU               Video             Disk        "
            "      Overall\n"
            "2026-12-01T10:00:00+0000  box7          100               500               400         "
            "      900\n"
            "2026-12-02T10:00:00+0000  box7          90 slower         500 same          400 same    "
            "      900 same\n");
}

TEST_F(HistoryProgram, ADamagedHistoryCostsNotTheRunButStatusThree) {
  scratch_.writeFile("damaged.db", std::string(4096, 'x'));
  const auto run = keldoran("damaged.db");
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_NE(run.output.find("CPU Score:"), std::string::npos) << run.output;
  EXPECT_EQ(run.errors, "keldoran: history damaged.db: cannot open: file is not a database\n");
  const auto listed = test::runShell(
      work_, "KELDORAN_HISTORY=damaged.db '" KELDORAN_COMPARE_BINARY "' --history");
  EXPECT_EQ(listed.exitStatus, 1);
  EXPECT_EQ(listed.errors,
            "keldoran-compare: history damaged.db: cannot open: file is not a database\n");
}

TEST_F(HistoryProgram, AReadOnlyHistoryCostsNotTheRunButStatusThree) {
  ASSERT_EQ(keldoran("readonly.db").exitStatus, 0);
  fs::permissions(work_ / "readonly.db", fs::perms::owner_read | fs::perms::group_read |
                                             fs::perms::others_read);
  // Permissions do not bind root: run as nobody then.
  const std::string asUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const auto run = keldoran("readonly.db", asUser);
  EXPECT_EQ(run.exitStatus, 3) << run.errors;
  EXPECT_NE(run.output.find("CPU Score:"), std::string::npos) << run.output;
  EXPECT_EQ(run.errors.rfind("keldoran: history readonly.db: ", 0), 0u) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
}

}  // namespace
}  // namespace keldoran
