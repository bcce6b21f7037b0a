// keldoran-compare --history --changes, run as a user runs it: reports imported into a history,
// then the change points of its series in every form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ReportSamples.h"
#include "ScratchDirectory.h"
#include "ScreenText.h"
#include "ShellRun.h"
#include "compare/SessionDrift.h"
#include "figures/Statistics.h"

namespace keldoran {
namespace {

// A processor test run alone, quiet, of these values, on this kernel and revision at this instant.
Report cpuRunOn(const std::string& kernel, const std::string& revision,
                const std::vector<double>& values, const std::string& dateTime) {
  // The report starts from the middle element of `values` (990 for kSteady) and then overrides the
  // processor's statistics and score below.
  Report report = test::fullRunReport(values[values.size() / 2], 1, 1, 1);
  report.runMode = "cpu";
  report.runs = static_cast<int>(values.size());
  ReportedTest& cpu = *report.test(Workload::Processor);
  cpu.statistics = statisticsOf(values);
  // The score is the median: 1000 for kSteady and 900 for kTenPercentSlower.
  cpu.score = cpu.statistics.median;
  cpu.warnings.clear();
  // The other-processor and steal shares are zeroed in every sample set.
  for (ReportedSamples& samples : cpu.samples) samples.otherProcessorShare = samples.stealShare = 0;
  // The video, disk and overall parts are dropped so the report holds the processor test alone.
  report.test(Workload::Video).reset();
  report.test(Workload::Disk).reset();
  report.overall.reset();
  report.overallStatistics.reset();
  report.overallInterval.reset();
  report.overallWarnings.clear();
  report.warnings.clear();
  report.host.kernel = kernel;
  report.sourceRevision = revision;
  report.dateTime = dateTime;
  return report;
}

class ChangesProgram : public ::testing::Test {
 protected:
  test::ShellOutcome run(const std::string& arguments) {
    // The history file h.db is resolved in the scratch directory, and `timeout` stops a run that
    // hangs after 10 s.
    return test::runShell(
        scratch_.path(),
        "KELDORAN_HISTORY=h.db timeout 10 '" KELDORAN_COMPARE_BINARY "' " + arguments);
  }

  // The reports imported as the runs of host box.
  void importRuns(const std::vector<Report>& reports) {
    std::string files;
    for (std::size_t index = 0; index < reports.size(); ++index) {
      const std::string name = std::to_string(index) + ".json";
      scratch_.writeFile(name, test::textOf(reports[index]));
      files += " " + name;
    }
    // All files are imported in one call, as runs of host box.
    const auto imported = run("--import --host box" + files);
    ASSERT_EQ(imported.exitStatus, 0) << imported.errors;
  }

  test::ScratchDirectory scratch_;
};

const std::vector<double> kSteady{1000, 1010, 990, 1005, 995};
// The median of 900 against kSteady's 1000 gives the expected ratio 0.9.
const std::vector<double> kTenPercentSlower{900, 905, 895, 910, 890};

// Four reports, the last two on a newer kernel and 10 % slower: one series whatever the kernel,
// and one change there that names it, in every form.
TEST_F(ChangesProgram, NameTheKernelWhereFourRunsStepDown) {
  importRuns({cpuRunOn("Linux 6.1.0", "1271a87", kSteady, "2026-12-10T10:00:00+0000"),
              cpuRunOn("Linux 6.1.0", "1271a87", kSteady, "2026-12-11T10:00:00+0000"),
              cpuRunOn("Linux 6.12.0", "1271a87", kTenPercentSlower, "2026-12-12T10:00:00+0000"),
              cpuRunOn("Linux 6.12.0", "1271a87", kTenPercentSlower, "2026-12-13T10:00:00+0000")});
  // A kernel change alone does not count as a different measurement.
  EXPECT_NE(run("--history --host box").output.find("All runs measured alike."), std::string::npos);

  const auto json = run("--history --changes --host box --json");
  ASSERT_EQ(json.exitStatus, 0) << json.errors;
  const auto document = nlohmann::json::parse(json.output);
  // The two kernels share one series; the change inside it is what names the kernel.
  EXPECT_EQ(document["series"], 1);
  ASSERT_EQ(document["changes"].size(), 1u) << json.output;
  const auto& change = document["changes"][0];
  EXPECT_EQ(change["score"], "CPU");
  EXPECT_EQ(change["lastRunBefore"]["dateTime"], "2026-12-11T10:00:00+0000");
  EXPECT_EQ(change["firstRunAfter"]["dateTime"], "2026-12-12T10:00:00+0000");
  EXPECT_EQ(change["ratio"], 0.9);
  EXPECT_EQ(change["causes"], nlohmann::json::parse(R"([{"name": "kernel", "before":
      "Linux 6.1.0", "after": "Linux 6.12.0"}])"));
  // A kernel change gets no suggested comparison run.
  EXPECT_TRUE(change["confirmation"].is_null());

  const auto table = run("--history --changes --host box");
  EXPECT_EQ(table.exitStatus, 0) << table.errors;
  for (const char* line :
       {"1 change beyond 2% in 1 series.\n",
        "\nCPU (cpu, precise clock, terminal (xterm-256color), at least 1 s, "
        "drive tmpfs,\n  AMD EPYC, 2 cores): 0.900 (25%: 0.900-0.900) slower\n",
        "  between 2026-12-11 10:00:00 and 2026-12-12 10:00:00 UTC; 2 runs before, 2\n    after\n",
        "\n  kernel: Linux 6.1.0 -> Linux 6.12.0\n"})
    EXPECT_NE(table.output.find(line), std::string::npos) << line << "\n" << table.output;
  // A header plus one row for the single change.
  const auto csv = test::linesOf(run("--history --changes --host box --csv").output);
  ASSERT_EQ(csv.size(), 2u);
  EXPECT_NE(csv[1].find(",0.900,"), std::string::npos) << csv[1];
  EXPECT_NE(csv[1].find(",kernel: Linux 6.1.0 -> Linux 6.12.0,"), std::string::npos) << csv[1];
  EXPECT_NE(run("--history --changes --host box --markdown")
                .output.find("| CPU | 2026-12-11 10:00:00 and 2026-12-12 10:00:00 |"),
            std::string::npos);
  // A shift within the threshold is no change.
  EXPECT_TRUE(nlohmann::json::parse(
                  run("--history --changes --host box --json --threshold 15").output)["changes"]
                  .empty());
}

// A new revision where the level moved: the revisions named, and the comparison that confirms it.
TEST_F(ChangesProgram, OfferTheRunThatConfirmsAChangeOfRevision) {
  std::vector<Report> reports;
  // Days 1 to 4 run the first revision at kSteady and days 5 to 8 run the second revision at
  // kTenPercentSlower.
  for (int day = 1; day <= 8; ++day)
    reports.push_back(cpuRunOn("Linux 6.1.0", day <= 4 ? "1271a87c0d2e" : "9f0e3c2b1a4d",
                               day <= 4 ? kSteady : kTenPercentSlower,
                               "2026-12-0" + std::to_string(day) + "T10:00:00+0000"));
  importRuns(reports);
  const auto table = run("--history --changes --host box");
  EXPECT_NE(
      table.output.find("  source revision: 1271a87c0d2e -> 9f0e3c2b1a4d\n"
                        "  confirm with:\n"
                        "    keldoran-compare --run 10 ../keldoran-1271a87c0d2e/build/keldoran "
                        "../keldoran-9f0e3c2b1a4d/build/keldoran -cpu\n"),
      std::string::npos)
      << table.output;
}

// The drift that reports made apart are judged within is the wandering within levels: a new kernel
// 12 % slower midway neither splits the runs nor passes for drift.
TEST(SessionDriftWithinLevels, LeavesTheStepOfANewKernelOut) {
  const double wander[] = {1.0, 1.008, 0.995, 1.004, 0.998, 1.006};
  std::vector<RecordedRun> history;
  for (int index = 0; index < 24; ++index) {
    // Runs 0 to 11 sit at 1000 and runs 12 to 23 at 880, each multiplied by a wander within about
    // 1.3 %.
    const double level = (index < 12 ? 1000.0 : 880.0) * wander[index % 6];
    const Report report = cpuRunOn(index < 12 ? "Linux 6.1.0" : "Linux 6.12.0", "1271a87",
                                   {level, level, level}, "2026-12-13T10:00:00+0000");
    history.push_back({"box", report.dateTime, report});
  }
  const auto drift = sessionDriftOf(history.front().report, ScoreKind::Processor, history);
  ASSERT_TRUE(drift);
  // 11 pairs of neighbouring runs in each level give 22; the pair across the kernel step is not
  // counted.
  EXPECT_EQ(drift->pairs, 22);
  // The factor stays near the wander, far below the 12 % step.
  EXPECT_LT(drift->factor, 1.015);
}

TEST_F(ChangesProgram, RefusesWhatItCannotDo) {
  for (const auto& [arguments, said] : std::vector<std::pair<std::string, std::string>>{
           {"--changes a.json", "--changes: only with --history"},
           {"--history --changes --baseline a.json", "--baseline: not with --changes"},
           {"--history --changes --svg a.svg", "--svg: not with --changes"},
           {"--history --changes --html a.html", "--html: not with --changes"}}) {
    const auto refused = run(arguments);
    // Every refusal exits with status 2 and writes one line, prefixed with the program name, to
    // the error stream.
    EXPECT_EQ(refused.exitStatus, 2) << arguments;
    EXPECT_EQ(refused.errors, "keldoran-compare: " + said + "\n") << arguments;
  }
}

}  // namespace
}  // namespace keldoran
