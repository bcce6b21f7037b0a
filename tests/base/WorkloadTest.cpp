#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "base/Workload.h"

namespace keldoran {
namespace {

class WorkloadNamesTest : public ::testing::TestWithParam<Workload> {};

TEST_P(WorkloadNamesTest, HasEveryNameAndItsOwnRunModeAlone) {
  const WorkloadNames& names = namesOf(GetParam());
  EXPECT_EQ(names.workload, GetParam());
  for (const std::string_view text : {names.optionWord, names.reportKey, names.shortName,
                                      names.chartLabel, names.scoreLabel, names.summaryLabel})
    EXPECT_FALSE(text.empty());
  EXPECT_NE(names.aloneMode, RunMode::Full);
  EXPECT_EQ(aloneWorkloadOf(names.aloneMode), GetParam());
  EXPECT_TRUE(runsWorkload(RunMode::Full, GetParam()));
  EXPECT_TRUE(runsWorkload(names.aloneMode, GetParam()));
  // The summary of a run alone says what its score screen said.
  EXPECT_EQ(names.scoreLabel, "*** " + std::string(names.summaryLabel));
}

INSTANTIATE_TEST_SUITE_P(Workloads, WorkloadNamesTest, ::testing::ValuesIn(kWorkloads),
                         [](const ::testing::TestParamInfo<Workload>& info) {
                           return std::string(namesOf(info.param).shortName);
                         });

// A word, key or mode shared by two workloads would select, file or run only the first of them.
TEST(WorkloadTable, NoTwoWorkloadsShareAWordAKeyOrARunMode) {
  std::set<std::string_view> optionWords, reportKeys, shortNames;
  std::set<RunMode> aloneModes;
  for (const WorkloadNames& names : kWorkloadNames) {
    EXPECT_TRUE(optionWords.insert(names.optionWord).second) << names.optionWord;
    EXPECT_TRUE(reportKeys.insert(names.reportKey).second) << names.reportKey;
    EXPECT_TRUE(shortNames.insert(names.shortName).second) << names.shortName;
    EXPECT_TRUE(aloneModes.insert(names.aloneMode).second) << names.shortName;
    for (const WorkloadNames& other : kWorkloadNames) {
      if (other.workload == names.workload) continue;
      EXPECT_FALSE(runsWorkload(names.aloneMode, other.workload)) << names.shortName;
    }
  }
  EXPECT_FALSE(aloneWorkloadOf(RunMode::Full));
}

// The chart and the summary print each score right after its label: equal widths line them up.
TEST(WorkloadTable, ChartLabelsShareOneWidth) {
  for (const WorkloadNames& names : kWorkloadNames)
    EXPECT_EQ(names.chartLabel.size(), kWorkloadNames.front().chartLabel.size())
        << names.chartLabel;
}

}  // namespace
}  // namespace keldoran
