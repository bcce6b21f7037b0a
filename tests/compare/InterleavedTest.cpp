#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ReportSamples.h"
#include "ScratchDirectory.h"
#include "figures/DetectableChange.h"
#include "figures/DriftAllowance.h"
#include "compare/InterleavedRun.h"
#include "figures/PairedVerdict.h"

namespace keldoran {
namespace {

struct PairedCase {
  const char* name;
  std::vector<double> baseline;   // by round
  std::vector<double> candidate;  // by round
  VerdictWord word;
  std::optional<RatioInterval> interval;
};

class PairedRounds : public ::testing::TestWithParam<PairedCase> {};

TEST_P(PairedRounds, JudgeEachRoundsRatioSoDriftOnBothSidesCancels) {
  const PairedCase& given = GetParam();
  const Verdict verdict = pairedVerdictOf(given.baseline, given.candidate, VerdictRules{});
  EXPECT_STREQ(verdictWordText(verdict.word), verdictWordText(given.word));
  ASSERT_EQ(verdict.interval95.has_value(), given.interval.has_value());
  if (given.interval) {
    EXPECT_DOUBLE_EQ(verdict.interval95->low, given.interval->low);
    EXPECT_DOUBLE_EQ(verdict.interval95->high, given.interval->high);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, PairedRounds,
    ::testing::Values(
        // The machine doubles its speed every other round; each round's candidate is 10 % slower.
        PairedCase{"drift twice the change",
                   {100, 200, 100, 200, 100, 200, 100, 200, 100, 200},
                   {90, 180, 90, 180, 90, 180, 90, 180, 90, 180},
                   VerdictWord::Slower,
                   RatioInterval{0.9, 0.9}},
        // Ratios 0.97 .. 1.06: the order statistics x(2) and x(9) of ten rounds hold 1.
        PairedCase{"one build against itself",
                   {100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
                   {97, 103, 99, 101, 98, 102, 100, 100, 106, 96},
                   VerdictWord::Same,
                   RatioInterval{0.97, 1.03}},
        PairedCase{"sure but inside the threshold",
                   {100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
                   {101, 101, 101, 101, 101, 101, 101, 101, 101, 101},
                   VerdictWord::Same,
                   RatioInterval{1.01, 1.01}},
        PairedCase{"five rounds reach no 95 %",
                   {100, 100, 100, 100, 100},
                   {80, 80, 80, 80, 80},
                   VerdictWord::NoVerdict,
                   std::nullopt}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

struct DriftCase {
  const char* name;
  std::vector<double> earlierMedians;  // in time order
  RatioInterval withinReports;
  VerdictWord word;
};

class ReportsMadeApart : public ::testing::TestWithParam<DriftCase> {};

TEST_P(ReportsMadeApart, NeedAChangeBeyondTheMachinesOwnDrift) {
  const DriftCase& given = GetParam();
  Verdict within;
  within.ratio = (given.withinReports.low + given.withinReports.high) / 2.0;
  within.interval95 = given.withinReports;
  const Verdict verdict =
      apartVerdictOf(within, driftAllowanceOf(given.earlierMedians), VerdictRules{});
  EXPECT_STREQ(verdictWordText(verdict.word), verdictWordText(given.word));
}

std::vector<double> wandering(int reports, double factor) {
  std::vector<double> medians;
  for (int index = 0; index < reports; ++index)
    medians.push_back(index % 2 == 0 ? 100 : 100 * factor);
  return medians;
}

INSTANTIATE_TEST_SUITE_P(
    Drift, ReportsMadeApart,
    ::testing::Values(
        DriftCase{"drift not known", wandering(5, 1.01), {0.5, 0.52}, VerdictWord::NoVerdict},
        DriftCase{"a change far beyond the drift",
                  wandering(20, 1.05),
                  {0.80, 0.82},
                  VerdictWord::Slower},
        DriftCase{
            "a change within the drift", wandering(20, 1.05), {0.96, 0.98}, VerdictWord::Same},
        DriftCase{
            "a machine that wanders twofold", wandering(20, 2.0), {0.6, 0.62}, VerdictWord::Same}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

TEST(DriftAllowance, IsTheLargestFactorBetweenConsecutiveMedians) {
  const auto drift = driftAllowanceOf(std::vector<double>{100, 110, 99, 100});
  ASSERT_TRUE(drift);
  EXPECT_EQ(drift->pairs, 3);
  EXPECT_DOUBLE_EQ(drift->factor, 110.0 / 99.0);
  EXPECT_FALSE(driftAllowanceOf(std::vector<double>{100}));
}

TEST(SmallestDetectableChange, IsTheThresholdOrTheFarEndOfTheInterval) {
  Verdict verdict;
  verdict.ratio = 1.0;
  verdict.interval95 = RatioInterval{0.97, 1.05};
  EXPECT_NEAR(*smallestDetectableChange(verdict, 0.02), 0.05, 1e-12);
  verdict.interval95 = RatioInterval{0.995, 1.01};
  EXPECT_DOUBLE_EQ(*smallestDetectableChange(verdict, 0.02), 0.02);
  verdict.interval95.reset();
  EXPECT_FALSE(smallestDetectableChange(verdict, 0.02));
}

// Two stand-in programs that copy a report into place and log their turn.
class InterleavedRunTest : public ::testing::Test {
 protected:
  InterleavedRunTest() {
    std::ofstream(work_.path() / "report.json")
        << test::textOf(test::fullRunReport(10, 20, 30, 40));
    for (const char* side : {"base", "cand"}) writeProgram(side, "exit 0");
    plan_.rounds = 4;
    plan_.baselineProgram = work_.path() / "base";
    plan_.candidateProgram = work_.path() / "cand";
    plan_.arguments = {"-cpu"};
    plan_.environment = {"KELDORAN_CLOCK=precise", "KELDORAN_DISPLAY=window",
                         "KELDORAN_HISTORY=/somewhere/history.db"};
    plan_.reportDirectory = work_.path();
  }

  void writeProgram(const char* name, const std::string& ending) {
    const auto path = work_.path() / name;
    std::ofstream(path) << "#!/bin/sh\necho \"" << name
                        << " $1 $KELDORAN_CLOCK $KELDORAN_DISPLAY $KELDORAN_HISTORY\" >> '"
                        << (work_.path() / "turns").string() << "'\ncp '"
                        << (work_.path() / "report.json").string() << "' \"$KELDORAN_REPORT\"\n"
                        << ending << "\n";
    ::chmod(path.c_str(), 0755);
  }

  std::string turns() const {
    std::ifstream in(work_.path() / "turns");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test::ScratchDirectory work_;
  InterleavedPlan plan_;
};

TEST_F(InterleavedRunTest, AlternatesWhichSideGoesFirstAndRunsEachHeadlessWithTheSettings) {
  int progressCalls = 0;
  const auto outcome = runInterleaved(
      plan_, [&](const RoundReport&, const InterleavedReports&) { ++progressCalls; });
  ASSERT_TRUE(std::holds_alternative<InterleavedReports>(outcome));
  const auto& reports = std::get<InterleavedReports>(outcome);
  EXPECT_EQ(reports.baseline.size(), 4u);
  EXPECT_EQ(reports.candidate.size(), 4u);
  EXPECT_EQ(progressCalls, 8);
  const std::string turn = " -cpu precise none off\n";
  EXPECT_EQ(turns(), "base" + turn + "cand" + turn + "cand" + turn + "base" + turn + "base" + turn +
                         "cand" + turn + "cand" + turn + "base" + turn);
}

TEST_F(InterleavedRunTest, AFailingSideStopsTheRoundsAndSaysWhoWhereAndWhy) {
  writeProgram("cand", "echo 'the drive refused the test' >&2; exit 1");
  const auto outcome = runInterleaved(plan_, {});
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  const std::string& reason = std::get<std::string>(outcome);
  EXPECT_NE(reason.find("round 1: candidate"), std::string::npos) << reason;
  EXPECT_NE(reason.find("exit status 1: the drive refused the test"), std::string::npos) << reason;
}

}  // namespace
}  // namespace keldoran
