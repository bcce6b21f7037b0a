#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportSamples.h"
#include "history/HistoryChanges.h"
#include "history/RunSeries.h"

namespace keldoran {
namespace {

// A processor test run alone, quiet, on the given kernel and revision.
RecordedRun cpuRun(double score, const std::string& kernel, const std::string& revision) {
  Report report = test::fullRunReport(score, 1, 1, 1);
  report.runMode = "cpu";
  report.test(Workload::Video).reset();
  report.test(Workload::Disk).reset();
  report.overall.reset();
  for (ReportedSamples& samples : report.test(Workload::Processor)->samples)
    samples.otherProcessorShare = samples.stealShare = 0.01;
  report.host.kernel = kernel;
  report.sourceRevision = revision;
  return {"vm", report.dateTime, report};
}

TEST(HistoryChanges, NameTheKernelWhereFourRunsStepDown) {
  const std::vector<RecordedRun> runs{
      cpuRun(1000000, "Linux 6.1.0", "1271a87"), cpuRun(1002000, "Linux 6.1.0", "1271a87"),
      cpuRun(901000, "Linux 6.12.0", "1271a87"), cpuRun(899500, "Linux 6.12.0", "1271a87")};
  ASSERT_EQ(runSeriesOf(runs).size(), 1u);
  const std::vector<HistoryChange> changes = historyChangesOf(runs, ChangePointRules{0.02});
  ASSERT_EQ(changes.size(), 1u);
  const HistoryChange& change = changes.front();
  EXPECT_EQ(change.score, ScoreKind::Processor);
  EXPECT_EQ(change.lastBefore, &runs[1]);
  EXPECT_EQ(change.firstAfter, &runs[2]);
  EXPECT_NEAR(change.change.ratio, 0.9, 0.01);
  EXPECT_EQ(change.causes, (std::vector<CauseChange>{{"kernel", "Linux 6.1.0", "Linux 6.12.0"}}));
  EXPECT_FALSE(change.confirmation);
}

TEST(HistoryChanges, OfferTheInterleavedComparisonWhenTheRevisionChanged) {
  std::vector<RecordedRun> runs;
  for (int index = 0; index < 6; ++index)
    runs.push_back(cpuRun(index < 3 ? 1000000 + 1000 * index : 950000 - 1000 * index, "Linux 6.1.0",
                          index < 3 ? "1271a87" : "9f0e3c2"));
  const std::vector<HistoryChange> changes = historyChangesOf(runs, ChangePointRules{0.02});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].causes,
            (std::vector<CauseChange>{{"source revision", "1271a87", "9f0e3c2"}}));
  EXPECT_EQ(changes[0].confirmation,
            "keldoran-compare --run 10 ../keldoran-1271a87/build/keldoran "
            "../keldoran-9f0e3c2/build/keldoran -cpu");
}

TEST(RunSeries, SplitByWhatWasMeasuredNeverByTheBuildOrSystem) {
  std::vector<RecordedRun> runs{cpuRun(1000000, "Linux 6.1.0", "a"),
                                cpuRun(1000000, "Linux 6.12.0", "b"),
                                cpuRun(1000000, "Linux 6.1.0", "a")};
  runs[2].report.clock = "processor";
  Report full = test::fullRunReport(1, 2, 3, 4);
  runs.push_back({"vm", full.dateTime, full});
  const std::vector<RunSeries> series = runSeriesOf(runs);
  // The processor runs by clock, then the full run's three tests, then its overall score.
  ASSERT_EQ(series.size(), 6u);
  EXPECT_EQ(series[0].runs, (std::vector<const RecordedRun*>{&runs[0], &runs[1]}));
  EXPECT_EQ(series[1].runs, (std::vector<const RecordedRun*>{&runs[2]}));
  EXPECT_EQ(series[5].score, ScoreKind::Overall);
  EXPECT_EQ(series[5].points[0].score, 4);
  // The full run's video runs were disturbed, and so its overall score.
  EXPECT_TRUE(series[5].points[0].warned);
  EXPECT_FALSE(series[0].points[0].warned);
}

struct ShareCase {
  std::optional<double> other;
  std::optional<double> steal;
  bool warned;
};

TEST(RunSeries, CallARunWarnedByTheWarningsThresholds) {
  for (const ShareCase& given : {ShareCase{0.25, 0.05, false}, ShareCase{0.26, 0.0, true},
                                 ShareCase{0.0, 0.06, true}, ShareCase{{}, {}, false}}) {
    ReportedTest test;
    test.samples.push_back({});
    test.samples.push_back({});
    test.samples[1].otherProcessorShare = given.other;
    test.samples[1].stealShare = given.steal;
    EXPECT_EQ(warnedOfInterference(test), given.warned)
        << given.other.value_or(-1) << " " << given.steal.value_or(-1);
  }
}

}  // namespace
}  // namespace keldoran
