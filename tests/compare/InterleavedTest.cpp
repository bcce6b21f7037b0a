#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ReportSamples.h"
#include "ScratchDirectory.h"
#include "ShellRun.h"
#include "compare/InterleavedRun.h"
#include "compare/ReportWarnings.h"
#include "figures/DetectableChange.h"
#include "figures/DriftAllowance.h"
#include "figures/PairedVerdict.h"
#include "history/RunHistory.h"
#include "report/ReportFile.h"

namespace keldoran {
namespace {

// One row of the paired table: each side's score by round, the word expected, and the expected 95
// % interval, where nullopt means the verdict must carry no interval at all.
struct PairedCase {
  const char* name;
  std::vector<double> baseline;   // by round
  std::vector<double> candidate;  // by round
  VerdictWord word;
  std::optional<RatioInterval> interval;
};

// The parameter type is the row itself, so GetParam() hands each test one PairedCase.
class PairedRounds : public ::testing::TestWithParam<PairedCase> {};

TEST_P(PairedRounds, JudgeEachRoundsRatioSoDriftOnBothSidesCancels) {
  const PairedCase& given = GetParam();
  // VerdictRules{} applies the default rules, so the threshold behind "Same" is whatever those
  // defaults hold.
  const Verdict verdict = pairedVerdictOf(given.baseline, given.candidate, VerdictRules{});
  // The words are compared as texts, so a failure prints readable words rather than enum values.
  EXPECT_STREQ(verdictWordText(verdict.word), verdictWordText(given.word));
  // Both optionals must agree before either is dereferenced below; a verdict with an interval
  // where none is expected fails here.
  ASSERT_EQ(verdict.interval95.has_value(), given.interval.has_value());
  if (given.interval) {
    // Exact comparison: where every round's ratio is the same, both ends of the interval are that
    // ratio, 90/100 = 180/200 = 0.9 in the first row.
    EXPECT_DOUBLE_EQ(verdict.interval95->low, given.interval->low);
    EXPECT_DOUBLE_EQ(verdict.interval95->high, given.interval->high);
  }
}

// The ratio of every row in "sure but inside the threshold" is 101/100 = 1.01, so the interval is
// exactly 1.01-1.01 and still reads "Same". The last row's five rounds give a clear 0.8 but no 95
// % interval, hence NoVerdict. caseNameOf turns each row's name into a test name.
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

// Both clocks from the same rounds: which kind of time changed decides, and a wall clock too noisy
// to see a quarter's change leaves the verdict to the work.
struct BothClocksCase {
  // Used by caseNameOf as the test's name.
  const char* name;
  std::vector<double> candidateWork;  // by round, against a baseline of 100 on both clocks
  // The candidate's wall clock by round, against the same baseline of 100.
  std::vector<double> candidateWall;
  // The word of the combined verdict, not of either clock alone.
  VerdictWord word;
  // The combined ratio expected: in "more work" the work's 94/100 = 0.94 is chosen over the wall's
  // 0.95, and in "more waiting beyond more work" the wall's 0.87 is chosen over the work's 0.975.
  double ratio;
  // Whether the wall clock's interval is narrow enough to judge the waiting; false leaves the
  // verdict to the work.
  bool waitingMeasurable;
};

// Same pattern as PairedRounds: one BothClocksCase per instantiation.
class BothClocks : public ::testing::TestWithParam<BothClocksCase> {};

TEST_P(BothClocks, SayWhatEitherKindOfTimeSawWithEachHalfOfTheFivePercent) {
  const BothClocksCase& given = GetParam();
  // A steady baseline of 100 per round, one per candidate round, so every ratio is just the
  // candidate's value over 100.
  const std::vector<double> baseline(given.candidateWork.size(), 100.0);
  // Each side is passed as a pair: the work (processor time) first, then the wall clock.
  const ClockVerdicts clocks = pairedClockVerdictsOf(
      {baseline, baseline}, {given.candidateWork, given.candidateWall}, VerdictRules{});
  const Verdict verdict = combinedVerdictOf(clocks);
  EXPECT_STREQ(verdictWordText(verdict.word), verdictWordText(given.word));
  // A ratio is required even when no verdict is given; the six-round case still carries 0.8.
  ASSERT_TRUE(verdict.ratio);
  EXPECT_DOUBLE_EQ(*verdict.ratio, given.ratio);
  EXPECT_EQ(clocks.waitingMeasurable, given.waitingMeasurable);
}

// Ten rounds equal to the baseline, so the work ratio is 1.0 in each round.
const std::vector<double> kSteady(10, 100.0);

// "neither": the wall values 99..101 average 1.0 and stay inside the threshold, so the answer is
// Same with waiting measurable. "less waiting alone": a wall of 110 gives 1.10 and reads Faster.
INSTANTIATE_TEST_SUITE_P(
    Rounds, BothClocks,
    ::testing::Values(
        BothClocksCase{"more work", std::vector<double>(10, 94.0), std::vector<double>(10, 95.0),
                       VerdictWord::Slower, 0.94, true},
        BothClocksCase{"more waiting alone", kSteady, std::vector<double>(10, 90.0),
                       VerdictWord::Slower, 0.90, true},
        // A sleep per step costs a little work and much more waiting: the waiting names it.
        BothClocksCase{"more waiting beyond more work", std::vector<double>(10, 97.5),
                       std::vector<double>(10, 87.0), VerdictWord::Slower, 0.87, true},
        BothClocksCase{"less waiting alone", kSteady, std::vector<double>(10, 110.0),
                       VerdictWord::Faster, 1.10, true},
        BothClocksCase{"neither", kSteady, {99, 101, 100, 100, 99, 101, 100, 100, 99, 101},
                       VerdictWord::Same, 1.0, true},
        // A busy machine: the wall clock's 97.5 % interval spans 0.6-1.4.
        BothClocksCase{"waiting not measurable",
                       kSteady,
                       {60, 140, 70, 130, 100, 100, 65, 135, 90, 110},
                       VerdictWord::Same,
                       1.0,
                       false},
        // Six rounds reach 95 % but not 97.5 % on each clock.
        BothClocksCase{"too few rounds for both", std::vector<double>(6, 80.0),
                       std::vector<double>(6, 80.0), VerdictWord::NoVerdict, 0.8, false}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// One case of reports made apart: the machine's earlier medians, the interval found within the two
// reports, and the word expected once the drift is allowed for.
struct DriftCase {
  const char* name;
  std::vector<double> earlierMedians;  // in time order
  // Only the ends are given; the test sets the ratio to their midpoint.
  RatioInterval withinReports;
  VerdictWord word;
};

// One DriftCase per instantiation.
class ReportsMadeApart : public ::testing::TestWithParam<DriftCase> {};

TEST_P(ReportsMadeApart, NeedAChangeBeyondTheMachinesOwnDrift) {
  const DriftCase& given = GetParam();
  // A within-reports verdict built by hand, as if from a paired comparison.
  Verdict within;
  // Midpoint of the interval, e.g. {0.80, 0.82} gives 0.81.
  within.ratio = (given.withinReports.low + given.withinReports.high) / 2.0;
  within.interval95 = given.withinReports;
  // driftAllowanceOf turns the earlier medians into an optional allowance, and apartVerdictOf must
  // not declare a change that the machine's own drift could explain.
  const Verdict verdict =
      apartVerdictOf(within, driftAllowanceOf(given.earlierMedians), VerdictRules{});
  EXPECT_STREQ(verdictWordText(verdict.word), verdictWordText(given.word));
}

// Alternating medians, so every consecutive pair differs by the same factor: wandering(5, 1.01)
// gives 100, 101, 100, 101, 100, four pairs each 1.01 apart.
std::vector<double> wandering(int reports, double factor) {
  std::vector<double> medians;
  for (int index = 0; index < reports; ++index)
    medians.push_back(index % 2 == 0 ? 100 : 100 * factor);
  return medians;
}

// With a 5 % wander, a ratio of 0.81 is judged slower while 0.97 is the same; a twofold wander
// leaves even 0.61 the same; five reports that wander 1 % give no verdict at all.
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

// Consecutive factors are 110/100 = 1.1, 110/99 ≈ 1.111 and 100/99 ≈ 1.010. The largest is taken
// whichever way the pair moves, and three pairs come from four medians.
TEST(DriftAllowance, IsTheLargestFactorBetweenConsecutiveMedians) {
  const auto drift = driftAllowanceOf(std::vector<double>{100, 110, 99, 100});
  ASSERT_TRUE(drift);
  EXPECT_EQ(drift->pairs, 3);
  EXPECT_DOUBLE_EQ(drift->factor, 110.0 / 99.0);
  // One median has no pair, so no allowance.
  EXPECT_FALSE(driftAllowanceOf(std::vector<double>{100}));
}

// The detectable change is the larger of the threshold and the farthest end of the interval from
// the ratio.
TEST(SmallestDetectableChange, IsTheThresholdOrTheFarEndOfTheInterval) {
  Verdict verdict;
  verdict.ratio = 1.0;
  verdict.interval95 = RatioInterval{0.97, 1.05};
  // Ends 1.05 and 0.97 lie 0.05 and 0.03 from 1.0; the far end, 0.05, exceeds the threshold 0.02.
  EXPECT_NEAR(*smallestDetectableChange(verdict, 0.02), 0.05, 1e-12);
  verdict.interval95 = RatioInterval{0.995, 1.01};
  // Both ends lie within 0.01 of 1.0, so the 0.02 threshold is the answer.
  EXPECT_DOUBLE_EQ(*smallestDetectableChange(verdict, 0.02), 0.02);
  verdict.interval95.reset();
  // Without an interval nothing can be said.
  EXPECT_FALSE(smallestDetectableChange(verdict, 0.02));
}

// Two stand-in programs that copy a report into place and log their turn.
class InterleavedRunTest : public ::testing::Test {
 protected:
  // Every side copies the same report, so the tests here check the order of turns and the
  // settings, not the figures.
  InterleavedRunTest() {
    std::ofstream(work_.path() / "report.json")
        << test::textOf(test::fullRunReport(10, 20, 30, 40));
    // Both scripts start by ending well; individual tests rewrite "cand" to fail.
    for (const char* side : {"base", "cand"}) writeProgram(side, "exit 0");
    plan_.rounds = 4;
    plan_.baselineProgram = work_.path() / "base";
    plan_.candidateProgram = work_.path() / "cand";
    plan_.arguments = {"-cpu"};
    // The turn lines below show the sides receiving " precise none off": the clock is passed on,
    // but the display and the history reach each side as "none" and "off".
    plan_.environment = {"KELDORAN_CLOCK=precise", "KELDORAN_DISPLAY=window",
                         "KELDORAN_HISTORY=/somewhere/history.db"};
    // The report directory is the scratch directory itself.
    plan_.reportDirectory = work_.path();
  }

  // Writes an executable shell script. It appends its own name, its first argument and the three
  // settings to the turns file, copies report.json to where $KELDORAN_REPORT points, and then runs
  // the given ending, which decides how it exits.
  void writeProgram(const char* name, const std::string& ending) {
    const auto path = work_.path() / name;
    // The paths are put inside single quotes, so the scratch path must not contain a quote.
    std::ofstream(path) << "#!/bin/sh\necho \"" << name
                        << " $1 $KELDORAN_CLOCK $KELDORAN_DISPLAY $KELDORAN_HISTORY\" >> '"
                        << (work_.path() / "turns").string() << "'\ncp '"
                        << (work_.path() / "report.json").string() << "' \"$KELDORAN_REPORT\"\n"
                        << ending << "\n";
    ::chmod(path.c_str(), 0755);
  }

  // The log of every side's turn, in the order the sides ran; empty if no side ran.
  std::string turns() const {
    std::ifstream in(work_.path() / "turns");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Removed with the fixture, so each test starts without a turns file.
  test::ScratchDirectory work_;
  InterleavedPlan plan_;
};

// Four rounds of two sides give eight runs and so eight progress calls.
TEST_F(InterleavedRunTest, AlternatesWhichSideGoesFirstAndRunsEachHeadlessWithTheSettings) {
  int progressCalls = 0;
  const auto outcome = runInterleaved(
      plan_, [&](const RoundReport&, const InterleavedReports&) {
        ++progressCalls;
        return AfterRun::GoOn;
      });
  ASSERT_TRUE(std::holds_alternative<InterleavedReports>(outcome));
  const auto& reports = std::get<InterleavedReports>(outcome);
  EXPECT_EQ(reports.baseline.size(), 4u);
  EXPECT_EQ(reports.candidate.size(), 4u);
  EXPECT_EQ(progressCalls, 8);
  // One turn line: the argument -cpu, then the clock, display and history the side received.
  const std::string turn = " -cpu precise none off\n";
  // The base side goes first in rounds 1 and 3 and the cand side in rounds 2 and 4; each round
  // logs both sides.
  EXPECT_EQ(turns(), "base" + turn + "cand" + turn + "cand" + turn + "base" + turn + "base" + turn +
                         "cand" + turn + "cand" + turn + "base" + turn);
}

// A stop said after a round's first run lets its second run, so every round is whole.
TEST_F(InterleavedRunTest, AStopComesIntoForceOnceTheRoundIsWhole) {
  // Stop is returned after round 2's first run; the round's second run still happens, so both
  // sides end with two reports and four turns.
  const auto outcome = runInterleaved(plan_, [](const RoundReport& done, const InterleavedReports&) {
    return done.round == 2 ? AfterRun::Stop : AfterRun::GoOn;
  });
  ASSERT_TRUE(std::holds_alternative<InterleavedReports>(outcome));
  EXPECT_EQ(std::get<InterleavedReports>(outcome).baseline.size(), 2u);
  EXPECT_EQ(std::get<InterleavedReports>(outcome).candidate.size(), 2u);
  const std::string turn = " -cpu precise none off\n";
  EXPECT_EQ(turns(), "base" + turn + "cand" + turn + "cand" + turn + "base" + turn);
}

TEST_F(InterleavedRunTest, AFailingSideStopsTheRoundsAndSaysWhoWhereAndWhy) {
  // The candidate now fails in round 1, after the baseline has run, and writes its reason to
  // standard error.
  writeProgram("cand", "echo 'the drive refused the test' >&2; exit 1");
  // An empty progress callback: the rounds run without being asked whether to go on.
  auto outcome = runInterleaved(plan_, {});
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  EXPECT_NE(std::get<std::string>(outcome).find("exit status 1: the drive refused the test"),
            std::string::npos)
      << std::get<std::string>(outcome);
  // A headless side says its failure on its screen, standard output.
  writeProgram("cand", "echo 'the drive refused the test'; exit 1");
  outcome = runInterleaved(plan_, {});
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  const std::string& reason = std::get<std::string>(outcome);
  // The message names the round and the side as well as the status and the text.
  EXPECT_NE(reason.find("round 1: candidate"), std::string::npos) << reason;
  EXPECT_NE(reason.find("exit status 1: the drive refused the test"), std::string::npos) << reason;
}

// A side that ends well but leaves no report, or one that is not a report, is named by its program,
// never by the scratch path the report was to be at.
TEST_F(InterleavedRunTest, ASideWithoutAReportIsNamedByItsProgram) {
  // Every expected message starts by naming the round, the side and the program's path.
  const std::string candidate = "round 1: candidate " + plan_.candidateProgram.string();
  // A report deleted after the copy gives "wrote no report"; a report replaced with unreadable
  // text gives "its report " followed by a reason this test does not pin down.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"rm -f \"$KELDORAN_REPORT\"", candidate + " wrote no report"},
      {"echo nonsense > \"$KELDORAN_REPORT\"", candidate + ": its report "}};
  for (const auto& [ending, said] : cases) {
    writeProgram("cand", ending);
    const auto outcome = runInterleaved(plan_, {});
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << ending;
    const std::string& reason = std::get<std::string>(outcome);
    // rfind at position 0 checks that the reason begins with the expected text.
    EXPECT_EQ(reason.rfind(said, 0), 0u) << reason;
    // The scratch report path must never reach the message.
    EXPECT_EQ(reason.find(".json"), std::string::npos) << reason;
  }
}

// One gathering case: each round's warning lines and the lines expected once they are gathered.
struct GatheringCase {
  const char* name;
  std::vector<std::vector<std::string>> rounds;  // each round's warnings
  // In the order expected from gatheredWarnings.
  std::vector<std::string> gathered;
};

// One GatheringCase per instantiation.
class GatheredWarnings : public ::testing::TestWithParam<GatheringCase> {};

// The rounds' warnings, each kind once with the range of its figures and how many rounds gave it.
TEST_P(GatheredWarnings, NameEachKindOnceWithItsFiguresRangeAndRounds) {
  // Default reports with only their warnings set. The vector is never resized after this, so the
  // pointers taken below stay valid.
  std::vector<Report> rounds(GetParam().rounds.size());
  std::vector<const Report*> reports;
  for (std::size_t round = 0; round < rounds.size(); ++round) {
    rounds[round].warnings = GetParam().rounds[round];
    reports.push_back(&rounds[round]);
  }
  // "rounds" is the word used in the count, as in "(3 of 4 rounds)".
  EXPECT_EQ(gatheredWarnings(reports, "rounds"), GetParam().gathered);
}

// A single round's line is left as it is, with no count. Figures that differ become a range, low
// to high, and the count is of rounds that gave the kind: 3 of 4, as one round had none. A line
// repeated within one round adds one round, not two.
INSTANTIATE_TEST_SUITE_P(
    Rounds, GatheredWarnings,
    ::testing::Values(
        GatheringCase{"one round as it is",
                      {{"CPU: runs spread 5.3% (CV above 3%)"}},
                      {"CPU: runs spread 5.3% (CV above 3%)"}},
        GatheringCase{"a figure that varies gives its range",
                      {{"Video: other programs used 61% of 2 cores during the test"},
                       {},
                       {"Video: other programs used 48% of 2 cores during the test"},
                       {"Video: other programs used 52% of 2 cores during the test"}},
                      {"Video: other programs used 48-61% of 2 cores during the test (3 of 4 "
                       "rounds)"}},
        GatheringCase{"grouped thousands are one figure",
                      {{"Video: runs in two groups: 5 near 400,000, 3 near 800,000"},
                       {"Video: runs in two groups: 5 near 410,000, 3 near 800,000"}},
                      {"Video: runs in two groups: 5 near 400,000-410,000, 3 near 800,000 (2 of 2 "
                       "rounds)"}},
        GatheringCase{"kinds in the order they first came, a round counted once",
                      {{"On battery power", "Disk: steal 7%: the hypervisor took the processor"},
                       {"Disk: steal 9%: the hypervisor took the processor", "On battery power",
                        "On battery power"}},
                      {"On battery power (2 of 2 rounds)",
                       "Disk: steal 7-9%: the hypervisor took the processor (2 of 2 rounds)"}}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// keldoran-compare --run on stand-in programs, each handing over the report of its round in turn:
// the candidate's processor test does 10 % more work, on both clocks, and is warned in two rounds;
// `wait`'s disk test waits 10 % longer, on the wall clock alone.
class InterleavedProgram : public ::testing::Test {
 protected:
  InterleavedProgram() {
    for (int round = 1; round <= kRounds; ++round) {
      // Disk waiting on the wall clock only, the same in every round.
      writeRound(round, "wait", waitingLonger(test::fullRunReport(1000, 500, 360, 900)));
      writeRound(round, "noisy", waitingNoisily(test::fullRunReport(1000, 500, 360, 900), round));
      writeRound(round, "wobbly", workingUnevenly(test::fullRunReport(1000, 500, 360, 900), round));
      for (const Side side : {Side::Baseline, Side::Candidate}) {
        const bool candidate = side == Side::Candidate;
        // The first figure differs by side and by round. The history later lists round 1
        // baseline's 1001 as the earlier run.
        Report report = test::fullRunReport(candidate ? 900 + round : 1000 + round, 500, 400, 900);
        if (candidate) {
          // Dividing every repetition's seconds by 0.9 makes each take 1/0.9 as long on both
          // clocks, which gives the processor ratio of 0.900 checked by the gate.
          for (ReportedSamples& run : report.test(Workload::Processor)->samples)
            for (auto* clock : {&run.repetitionWallSeconds, &run.repetitionProcessorSeconds})
              for (double& seconds : *clock) seconds /= 0.9;
        }
        // Every warning is cleared, so the only warning left is the one planted below, and the
        // baseline has none.
        for (const Workload workload : kWorkloads) report.test(workload)->warnings.clear();
        report.overallWarnings.clear();
        report.warnings.clear();
        // Two candidate rounds warn, with 61 % and 48 %, which gather to "48-61% ... (2 of 7
        // rounds)".
        if (candidate && (round == 2 || round == 5))
          report.test(Workload::Video)->warnings = {"Video: other programs used " +
                                                    std::string(round == 2 ? "61" : "48") +
                                                    "% of 2 cores during the test"};
        // Ample room for the 24-character date.
        char dateTime[32];
        // The baseline is dated at minute 2r-1 and the candidate at minute 2r, so round 7's
        // candidate is 10:14, the time the comparison is recorded at.
        std::snprintf(dateTime, sizeof dateTime, "2026-12-20T10:%02d:00+0000",
                      2 * round - (candidate ? 0 : 1));
        report.dateTime = dateTime;
        // Derived from the text, so both fields agree when the history compares reports.
        report.utcSeconds = utcSecondsOf(report.dateTime);
        // Named program-round.json, which is the pattern the scripts below copy from.
        writeRound(round, candidate ? "cand" : "base", report);
        (candidate ? candidateRounds_ : baselineRounds_).push_back(report);
      }
    }
    // Each program hands over its next round's report.
    for (const std::string name : {"base", "cand", "wait", "noisy", "wobbly"}) {
      // The script and its count file share this stem.
      const std::string stem = (work_.path() / name).string();
      // The count file starts at 0 when missing, and n = count % 7 + 1, so calls cycle through
      // rounds 1..7. The eighth call gets round 1 again, since 7 % 7 + 1 = 1. The count persists
      // across every compare in one test.
      std::ofstream(stem) << "#!/bin/sh\nn=$(( $(cat '" << stem
                          << ".count' 2>/dev/null || echo 0) % " << kRounds
                          << " + 1 ))\necho $n > '" << stem << ".count'\ncp '" << stem
                          << "-'$n.json \"$KELDORAN_REPORT\"\n";
      ::chmod(stem.c_str(), 0755);
    }
  }

  // The disk test's wall clock swings by up to 40 % from round to round, as on a busy machine.
  static Report waitingNoisily(Report report, int round) {
    // Rounds 1..7 give factors 1.3, 0.8, 1.1, 1.0, 0.9, 1.2 and 0.7. Only the disk's wall seconds
    // change, so the work stays steady while the waiting swings.
    const double factor = round % 2 == 0 ? 0.6 + 0.1 * round : 1.4 - 0.1 * round;
    for (ReportedSamples& run : report.test(Workload::Disk)->samples)
      for (double& seconds : run.repetitionWallSeconds) seconds /= factor;
    return report;
  }

  // The processor test's work swings by 10 % from round to round: no number of rounds narrows it
  // to 5 %.
  static Report workingUnevenly(Report report, int round) {
    // Odd rounds take 1.1 times as long and even rounds 0.9 times, on both clocks.
    const double factor = round % 2 == 0 ? 0.9 : 1.1;
    for (ReportedSamples& run : report.test(Workload::Processor)->samples)
      for (auto* clock : {&run.repetitionWallSeconds, &run.repetitionProcessorSeconds})
        for (double& seconds : *clock) seconds *= factor;
    return report;
  }

  // Only the disk's wall clock grows, by 1/0.9, so the gate must name the waiting: "wall clock
  // ratio 0.900", with the work unchanged.
  static Report waitingLonger(Report report) {
    for (ReportedSamples& run : report.test(Workload::Disk)->samples)
      for (double& seconds : run.repetitionWallSeconds) seconds /= 0.9;
    return report;
  }

  // Written as "<program>-<round>.json" in the scratch directory, the file that program's script
  // copies on its call for that round.
  void writeRound(int round, const std::string& program, const Report& report) {
    std::ofstream(work_.path() / (program + "-" + std::to_string(round) + ".json"))
        << test::textOf(report);
  }

  // Runs the built binary in the scratch directory, with the history set to the given name and any
  // settings put first as shell assignments. timeout 60 bounds a hang.
  test::ShellOutcome compare(const std::string& history, const std::string& arguments,
                             const std::string& settings = "") {
    // KELDORAN_COMPARE_BINARY is joined to the literals around it at compile time, so it must be a
    // string literal.
    return test::runShell(work_.path(), settings + "KELDORAN_HISTORY='" + history +
                                            "' timeout 60 '" KELDORAN_COMPARE_BINARY "' " +
                                            arguments);
  }

  static constexpr int kRounds = 7;
  test::ScratchDirectory work_;
  // Kept in round order, so they can be compared with what the history records.
  std::vector<Report> baselineRounds_;
  std::vector<Report> candidateRounds_;
};

// An imported earlier run and one seven-round comparison end up in the history as one run and one
// comparison.
TEST_F(InterleavedProgram, RecordsTheRoundsAsOneComparisonThatTheHistoryListsAsOneEntry) {
  const std::string gathered =
      "Video: other programs used 48-61% of 2 cores during the test (2 of 7 rounds)";
  // A copy of round 1's baseline dated a day earlier, so the listing spans from 12-19 10:00.
  Report earlier = baselineRounds_.front();
  earlier.dateTime = "2026-12-19T10:00:00+0000";
  earlier.utcSeconds = utcSecondsOf(earlier.dateTime);
  std::ofstream(work_.path() / "earlier.json") << test::textOf(earlier);
  // Imported under this host's name, so it is listed alongside the comparison made here.
  ASSERT_EQ(compare("h.db", "--import --host '" + thisHostName() + "' earlier.json").exitStatus, 0);

  const auto ran = compare("h.db", "--run 7 ./base ./cand -cpu");
  ASSERT_EQ(ran.exitStatus, 0) << ran.errors;
  EXPECT_NE(ran.output.find("\nWarnings of ./cand:\n  " + gathered + "\n"), std::string::npos)
      << ran.output;
  // Only the candidate warned, so the baseline gets no warnings section.
  EXPECT_EQ(ran.output.find("Warnings of ./base"), std::string::npos) << ran.output;
  EXPECT_NE(ran.errors.find("keldoran-compare: recorded the 7 rounds in h.db as one comparison\n"),
            std::string::npos)
      << ran.errors;

  {
    auto opened = RunHistory::open(work_.path() / "h.db", HistoryAccess::Read);
    ASSERT_TRUE(std::holds_alternative<RunHistory>(opened)) << std::get<std::string>(opened);
    RunHistory& history = std::get<RunHistory>(opened);
    // Fifteen reports are stored: seven per side plus the imported run.
    EXPECT_EQ(history.runCount(), 15u) << "every round of both sides, and the earlier run";
    const auto runs = history.query({thisHostName(), std::nullopt, 20});
    ASSERT_TRUE(std::holds_alternative<std::vector<RecordedRun>>(runs));
    // Only the imported run is a run; the rounds are held only inside the comparison.
    EXPECT_EQ(std::get<std::vector<RecordedRun>>(runs).size(), 1u) << "the rounds are no runs";
    const auto found = history.comparisons({thisHostName(), std::nullopt, 20});
    ASSERT_TRUE(std::holds_alternative<std::vector<HistoryComparison>>(found));
    const auto& comparisons = std::get<std::vector<HistoryComparison>>(found);
    ASSERT_EQ(comparisons.size(), 1u);
    // The comparison takes the time of its last report, round 7 candidate at 10:14.
    EXPECT_EQ(comparisons[0].utcSeconds, *utcSecondsOf("2026-12-20T10:14:00+0000"));
    // The stored reports equal those written, in round order.
    EXPECT_EQ(comparisons[0].baseline, baselineRounds_);
    EXPECT_EQ(comparisons[0].candidate, candidateRounds_);
    ASSERT_TRUE(comparisons[0].scores[0]);
    // The first score is stored with the word "slower", the 0.900 in the table below.
    EXPECT_EQ(comparisons[0].scores[0]->verdict, "slower");
  }

  const auto listed = compare("h.db", "--history");
  ASSERT_EQ(listed.exitStatus, 0) << listed.errors;
  const std::string& table = listed.output;
  // The span runs from the imported run to the comparison.
  EXPECT_NE(table.find("runs of " + thisHostName() + ", 2026-12-19 10:00 to 2026-12-20 10:14 UTC"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\ncomparison 1: 7 rounds of -cpu, ratios of candidate to baseline\n"
                       "  baseline:  " +
                       (work_.path() / "base").string() +
                       "\n  candidate: " + (work_.path() / "cand").string() + "\n\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\nA   12-19 10:00  1001 "), std::string::npos) << table;
  // The star marks a comparison with warnings; the footnote below pairs it with the gathered line.
  EXPECT_NE(table.find("\n1*  12-20 10:14  0.900 slower  1.000 same  1.000 same  0.964 slower\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\n* comparison 1, candidate:\n  " + gathered + "\n"), std::string::npos)
      << table;

  // The JSON holds the same comparison: its rounds, option, programs, verdict and each side's
  // warnings.
  const auto json = nlohmann::json::parse(compare("h.db", "--history --json").output);
  ASSERT_EQ(json["comparisons"].size(), 1u);
  const auto& comparison = json["comparisons"][0];
  EXPECT_EQ(comparison["rounds"], 7);
  EXPECT_EQ(comparison["option"], "-cpu");
  EXPECT_EQ(comparison["candidateProgram"], (work_.path() / "cand").string());
  EXPECT_EQ(comparison["scores"]["cpu"]["verdict"], "slower");
  EXPECT_EQ(comparison["warnings"]["candidate"][0], gathered);
  EXPECT_TRUE(comparison["warnings"]["baseline"].empty());
  // Again only the imported run counts as a run.
  EXPECT_EQ(json["runs"].size(), 1u);

  // --last 1 keeps only the newest entry, the comparison, and drops the run from a day before.
  const auto newest = compare("h.db", "--history --last 1");
  EXPECT_EQ(newest.output.find("12-19 10:00"), std::string::npos) << newest.output;
  EXPECT_NE(newest.output.find("\n1*  12-20 10:14"), std::string::npos) << newest.output;

  // --strict refuses the warned side; with the history off nothing more is recorded.
  const auto strict = compare("off", "--run 7 --strict ./base ./cand -cpu");
  EXPECT_EQ(strict.exitStatus, 5) << strict.errors;
  EXPECT_EQ(strict.output, "");
  EXPECT_NE(strict.errors.find("keldoran-compare: ./cand warned: " + gathered +
                               "\nkeldoran-compare: --strict: no verdict from warned reports\n"),
            std::string::npos)
      << strict.errors;
  EXPECT_FALSE(std::filesystem::exists(work_.path() / "off"));
  EXPECT_EQ(nlohmann::json::parse(compare("h.db", "--history --json").output)["comparisons"].size(),
            1u);
}

// The gate on interleaved rounds judges both clocks: more work fails it by processor time, more
// waiting by the wall clock alone, the same program twice passes it, and rounds too few for 97.5 %
// on each clock are not passed but said.
TEST_F(InterleavedProgram, GateFailsMoreWorkOrMoreWaitingAndNeverPassesTooFewRounds) {
  // One gate run: the arguments, the exit status expected and a text the errors must contain.
  struct GateRun {
    std::string arguments;
    int status;
    std::string errorsHold;
  };
  // Exit status 4 means the gate failed, 0 that it passed, and 6 that a score could not be judged.
  // The noisy disk's wall clock is too wide to judge, so its work alone decides, and that passes.
  const std::vector<GateRun> runs{
      {"--run 7 --fail-if-slower 5 ./base ./cand -cpu", 4,
       "keldoran-compare: ./cand: cpu slower by more than 5% with 95% confidence in its work "
       "(processor time ratio 0.900, 97.5% interval 0.900-0.900)"},
      {"--run 7 --fail-if-slower 5 --scores disk ./base ./wait -hdisk", 4,
       "keldoran-compare: ./wait: disk slower by more than 5% with 95% confidence in its waiting "
       "(wall clock ratio 0.900, 97.5% interval 0.900-0.900)"},
      {"--run 7 --fail-if-slower 5 ./base ./base -cpu", 0, ""},
      {"--run 7 --fail-if-slower 5 --scores disk ./base ./noisy -hdisk", 0,
       "keldoran-compare: ./noisy: disk judged on its work alone: the waiting is not measurable at "
       "this load (wall clock 97.5% interval "},
      {"--run 6 --fail-if-slower 5 --scores cpu ./base ./cand -cpu", 6,
       "keldoran-compare: ./cand: cpu could not be judged: too few rounds (6; 7 give a 97.5% "
       "interval on each clock)"},
  };
  for (const GateRun& run : runs) {
    const auto ran = compare("off", run.arguments);
    EXPECT_EQ(ran.exitStatus, run.status) << run.arguments << "\n" << ran.errors;
    EXPECT_NE(ran.errors.find(run.errorsHold), std::string::npos) << run.arguments << "\n"
                                                                  << ran.errors;
    // A clean pass says nothing about the gate.
    if (run.status == 0 && run.errorsHold.empty()) {
      EXPECT_EQ(ran.errors.find("--fail-if-slower"), std::string::npos);
    }
  }
  // The verdict says which kind of time changed, and what each kind could have seen.
  const auto waited = compare("off", "--run 7 ./base ./wait -hdisk");
  for (const std::string line :
       {"Disk: slower (waiting: wall 0.900, 0.900-0.900; work unchanged).",
        "CPU: same (work 1.000, 1.000-1.000; wall 1.000, 1.000-1.000).",
        "Smallest change it could see: CPU work 2.0%, waiting 2.0%;"})
    EXPECT_NE(waited.output.find(line), std::string::npos) << line << "\n" << waited.output;
  EXPECT_NE(waited.output.find("slower (waiting)"), std::string::npos) << waited.output;
  // Three rounds is below the seven that give a 97.5 % interval, so the output says why no verdict
  // is given.
  const auto few = compare("off", "--run 3 ./base ./cand -cpu");
  EXPECT_NE(few.output.find(
                "Below 7 rounds no interval reaches 97.5% on each clock: no verdict is given.\n"),
            std::string::npos)
      << few.output;
  // With one round the count is written in the singular.
  EXPECT_NE(compare("off", "--run 1 ./base ./cand -cpu").output.find("Interleaved: 1 round of"),
            std::string::npos);
}

// --run auto stops at the first pair of rounds after which every watched score can see the gate's
// limit, the gate then judging as ever; progress goes to standard error, the result alone to
// standard output.
TEST_F(InterleavedProgram, AutoStopsOnceEveryScoreCanSeeTheGatesLimit) {
  // The ratio is 0.900 every round, so by round 7 the CPU could see a 0.0 % change, and the rounds
  // stop at the end of that pair, after 8. The eighth round's reports are round 1's again from the
  // scripts' cycle.
  const auto ran = compare("h.db", "--run auto --fail-if-slower 5 --scores cpu ./base ./cand -cpu");
  EXPECT_EQ(ran.exitStatus, 4) << ran.errors;
  for (const std::string line :
       {"keldoran-compare: round 3 of at least 8\n",
        "keldoran-compare: round 7: cpu could see work 0.0%, waiting 0.0%\n",
        "keldoran-compare: reached after 8 rounds in ",
        "keldoran-compare: ./cand: cpu slower by more than 5% with 95% confidence in its work",
        "keldoran-compare: recorded the 8 rounds in h.db as one comparison\n"})
    EXPECT_NE(ran.errors.find(line), std::string::npos) << line << "\n" << ran.errors;
  // No ninth round is started.
  EXPECT_EQ(ran.errors.find("round 9"), std::string::npos) << ran.errors;
  // Progress lines go only to standard error.
  EXPECT_EQ(ran.output.find("round "), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("Interleaved: 8 rounds of both programs"), std::string::npos)
      << ran.output;
  // Without a gate the goal is the threshold, on every score the sides measured.
  const auto ungated = compare("off", "--run auto --threshold 3 ./base ./wait -hdisk");
  EXPECT_EQ(ungated.exitStatus, 0) << ungated.errors;
  EXPECT_NE(ungated.errors.find("reached after 8 rounds in "), std::string::npos)
      << ungated.errors;
  EXPECT_NE(ungated.errors.find(": every score can see 3%\n"), std::string::npos)
      << ungated.errors;
  EXPECT_NE(ungated.errors.find("round 8: cpu could see work 0.0%, waiting 0.0%; video could see "
                                "work 0.0%, waiting 0.0%; disk could see"),
            std::string::npos)
      << ungated.errors;
}

// --max-seconds ends the rounds after the one that crosses it: --run auto says how far the scores
// it could not bring within the limit could see, and the gate passes none of them; rounds given
// say how many of them were done.
TEST_F(InterleavedProgram, MaxSecondsEndsTheRoundsAndSaysWhereTheyStood) {
  // Wobbly's work swings by 10 % each round, so its interval cannot come within 2.5 %, half of the
  // 5 % gate. The run ends by the time limit or by giving up, and exits with status 6.
  const auto timed = compare("off", "--run auto --fail-if-slower 5 --scores cpu --max-seconds 1 ./base ./wobbly -cpu");
  EXPECT_EQ(timed.exitStatus, 6) << timed.errors;
  // A fast machine may do enough rounds within the second to give up before it is spent.
  std::string stopped = "keldoran-compare: stopped at --max-seconds 1 after ";
  auto stoppedAt = timed.errors.find(stopped);
  if (stoppedAt == std::string::npos) {
    stopped = "keldoran-compare: gave up after ";
    stoppedAt = timed.errors.find(stopped);
  }
  ASSERT_NE(stoppedAt, std::string::npos) << timed.errors;
  // How many rounds fit in a second depends on the machine's load; what is said of them does not.
  const int rounds = std::stoi(timed.errors.substr(stoppedAt + stopped.size()));
  // From round 7 there is an interval that falls short; before that there is none.
  const std::string stood =
      rounds >= 7 ? ", short of 2.5%: cpu could see only "
                  : ", short of 2.5%: cpu has no interval yet (7 rounds give one)\n";
  const std::string judged = rounds >= 7
                                 ? "keldoran-compare: ./wobbly: cpu could not be judged: the work: "
                                   "its 97.5% interval "
                                 : "keldoran-compare: ./wobbly: cpu could not be judged: too few rounds (";
  // Both lines are searched from the stop line on, so they describe where the rounds stood when
  // they stopped.
  EXPECT_NE(timed.errors.find(judged, stoppedAt), std::string::npos) << timed.errors;
  EXPECT_NE(timed.errors.find(stood, stoppedAt), std::string::npos) << timed.errors;
  // The goal is never reached.
  EXPECT_EQ(timed.errors.find("reached"), std::string::npos) << timed.errors;

  // Given rounds cut short by the limit still give a comparison, and exit 0.
  const auto given = compare("off", "--run 1000 --max-seconds 1 ./base ./cand -cpu");
  EXPECT_EQ(given.exitStatus, 0) << given.errors;
  const auto at = given.errors.find("keldoran-compare: stopped at --max-seconds 1 after ");
  ASSERT_NE(at, std::string::npos) << given.errors;
  // 51 is the length of "keldoran-compare: stopped at --max-seconds 1 after " (18 + 11 + 14 + 2 +
  // 6), so the count is parsed from just past it.
  const int done = std::stoi(given.errors.substr(at + 51));
  EXPECT_NE(given.errors.find(" of 1000 rounds\n", at), std::string::npos) << given.errors;
  // The output counts the rounds actually done, in the singular if only one.
  EXPECT_NE(given.output.find("Interleaved: " + std::to_string(done) + (done == 1 ? " round" : " rounds")),
            std::string::npos)
      << given.output;

  // A script reads why the rounds stopped from the JSON as well.
  const auto json =
      nlohmann::json::parse(compare("off", "--json --run 1000 --max-seconds 1 ./base ./cand -cpu").output);
  // The reason is a fixed word, and roundsEnd starts with the same line as standard error.
  EXPECT_EQ(json["roundsStopped"], "max seconds");
  EXPECT_EQ(json["roundsEnd"].get<std::string>().rfind("stopped at --max-seconds 1 after ", 0), 0u)
      << json["roundsEnd"];
  const auto allDone = nlohmann::json::parse(compare("off", "--json --run 2 ./base ./cand -cpu").output);
  EXPECT_EQ(allDone["roundsStopped"], "all given");
  // When every given round ran, roundsEnd is null.
  EXPECT_TRUE(allDone["roundsEnd"].is_null());
}

// The programs are found as a shell finds them, a name that reads as an option is started as a
// path, and an option that times no test is refused before the first round.
TEST_F(InterleavedProgram, FindsItsProgramsAsAShellDoesAndRefusesWhatTimesNoTest) {
  // A copy of base reachable only through PATH, and a copy of cand whose name starts with a dash.
  std::filesystem::create_directories(work_.path() / "bin");
  std::filesystem::copy_file(work_.path() / "base", work_.path() / "bin/onpath");
  std::filesystem::copy_file(work_.path() / "cand", work_.path() / "-x");
  // Prepended as a shell assignment, so only the compare run sees it.
  const std::string path = "PATH='" + (work_.path() / "bin").string() + ":/usr/bin:/bin' ";
  // "onpath" is found through PATH, and "-x" is taken as a program, not an option.
  const auto found = compare("off", "--run 1 onpath -x -cpu", path);
  EXPECT_EQ(found.exitStatus, 0) << found.errors;
  // The output names the dash program as ./-x.
  EXPECT_NE(found.output.find("./-x"), std::string::npos) << found.output;

  struct Refused {
    std::string arguments;
    std::string line;
  };
  // Each refusal exits with status 2 before any round: a non-timing option, and a program that
  // cannot be found or run.
  for (const Refused& refused : std::vector<Refused>{
           {"--run 1 ./base ./cand -doc",
            "-doc: not a keldoran option that times a test (-cpu, -video or -hdisk; none for the "
            "full run)"},
           {"--run 1 ./base ./cand -help", "-help: not a keldoran option that times a test"},
           {"--run 1 missing ./cand -cpu", "missing: not a program this user can run"}}) {
    const auto ran = compare("off", refused.arguments, path);
    EXPECT_EQ(ran.exitStatus, 2) << refused.arguments << "\n" << ran.errors;
    EXPECT_NE(ran.errors.find("keldoran-compare: " + refused.line), std::string::npos)
        << ran.errors;
    EXPECT_EQ(ran.errors.find("round 1"), std::string::npos) << "refused before any round";
  }
}

// A stop signal to keldoran-compare during the rounds ends it once the running side has, and says
// how many rounds were done and thrown away.
TEST_F(InterleavedProgram, AStopSaysHowManyRoundsWereThrownAway) {
  // The stopper counts its calls. On the second call, in round 2 where the candidate goes first
  // and the stopper runs second, it sends SIGINT to the process that started it, then runs as
  // base.
  const std::string stem = (work_.path() / "stopper").string();
  std::ofstream(stem) << "#!/bin/sh\nn=$(( $(cat '" << stem
                      << ".count' 2>/dev/null || echo 0) + 1 ))\n"
                      << "echo $n > '" << stem << ".count'\n"
                      << "[ $n = 2 ] && kill -INT $PPID\nexec '" << (work_.path() / "base").string()
                      << "'\n";
  ::chmod(stem.c_str(), 0755);
  // One round is whole and the second is interrupted, so one of six is reported and nothing is
  // printed on standard output.
  const auto stopped = compare("off", "--run 6 ./stopper ./cand -cpu");
  EXPECT_NE(stopped.exitStatus, 0);
  EXPECT_NE(stopped.errors.find("keldoran-compare: stopped after 1 of 6 rounds: their reports are "
                                "thrown away, no comparison is made"),
            std::string::npos)
      << stopped.errors;
  EXPECT_EQ(stopped.output, "");
}

// A side that never ends: a signal to keldoran-compare's own process id is passed on to it and
// both end, the scratch gone.
TEST_F(InterleavedProgram, ASignalToItsProcessEndsItsHangingSideAndLeavesNothing) {
  // The hanging side writes its shell's process id and then execs sleep, so that id is the
  // sleeping process.
  const auto work = work_.path();
  std::filesystem::create_directories(work / "tmp");
  std::ofstream(work / "hang") << "#!/bin/sh\necho $$ > side.pid\nexec sleep 100000\n";
  ::chmod((work / "hang").c_str(), 0755);
  // Waits up to 3000 × 0.01 s for the side to have started.
  const std::string waitFor =
      "for i in $(seq 3000); do [ -s side.pid ] && break; sleep 0.01; done; ";
  for (const std::string signal : {"TERM", "HUP"}) {
    std::filesystem::remove(work / "side.pid");
    // Starts the comparison in the background, signals it once the side is up, prints its status,
    // then waits up to 30 s for the side to end. If the side is still there, the script says "side
    // left" and kills it, so no process outlives the test.
    const auto ran = test::runShell(
        work,
        "TMPDIR='" + (work / "tmp").string() + "' KELDORAN_HISTORY=off '" +
            KELDORAN_COMPARE_BINARY "' --run 2 ./hang ./cand -cpu & compare=$!; " + waitFor +
            "kill -" + signal + " $compare; wait $compare; echo status $?; side=$(cat side.pid); " +
            "for i in $(seq 3000); do kill -0 $side 2>/dev/null || break; sleep 0.01; done; " +
            "kill -0 $side 2>/dev/null && { echo side left; kill -KILL $side; }; true");
    // A process ended by a signal has status 128 plus that signal's number: 143 for TERM and 129
    // for HUP.
    const int expected = 128 + (signal == "TERM" ? 15 : 1);
    EXPECT_NE(ran.output.find("status " + std::to_string(expected) + "\n"), std::string::npos)
        << signal << ": " << ran.output << ran.errors;
    EXPECT_EQ(ran.output.find("side left"), std::string::npos) << signal;
    // The comparison's scratch under TMPDIR is removed even when it is signalled.
    EXPECT_TRUE(std::filesystem::is_empty(work / "tmp")) << signal;
    // The side never finished round 1's baseline, so no round was done.
    EXPECT_NE(ran.errors.find("stopped after 0 of 2 rounds"), std::string::npos) << ran.errors;
  }
}

// A side whose folder takes no more bytes (a full TMPDIR; here a file-size limit of nothing, which
// the side and keldoran-compare meet alike) cannot write its report nor say so: the line names
// the folder and why, never just the status.
TEST_F(InterleavedProgram, ASideThatCouldSayNothingIsToldWhyByItsFolder) {
  // Ignores SIGXFSZ so that a write past the limit fails rather than killing the script, tries to
  // say why on standard error, then exits 3.
  const auto work = work_.path();
  std::ofstream(work / "full") << "#!/bin/sh\ntrap '' XFSZ\n"
                                  "echo 'keldoran: cannot write the report' >&2\nexit 3\n";
  ::chmod((work / "full").c_str(), 0755);
  std::filesystem::create_directory(work / "tmp");
  // The limit holds in a subshell whose lines leave by a pipe, which it does not limit.
  const auto ran =
      test::runShell(work, "(ulimit -f 0; TMPDIR='" + (work / "tmp").string() +
                               "' KELDORAN_HISTORY=off timeout 60 '" KELDORAN_COMPARE_BINARY
                               "' --run 2 ./full ./cand -cpu 2>&1; echo \"status $?\") | cat");
  // The side's standard error goes to a file in TMPDIR, which the zero limit refuses. The message
  // therefore names the folder and strerror's text, and the comparison exits 1.
  EXPECT_EQ(ran.output,
            "keldoran-compare: round 1: baseline ./full: exit status 3; what it said "
            "was lost: " +
                (work / "tmp").string() + ": File too large\nstatus 1\n");
  // Nothing is left in TMPDIR.
  EXPECT_TRUE(std::filesystem::is_empty(work / "tmp"));
}

// Killed outright, keldoran-compare cannot pass anything on: the kernel ends its side with it.
TEST_F(InterleavedProgram, ASideNeverOutlivesItsKilledComparison) {
  // SIGKILL gives status 137, 128 + 9; the side must be gone within the 30 s poll.
  const auto work = work_.path();
  std::ofstream(work / "hang") << "#!/bin/sh\necho $$ > side.pid\nexec sleep 100000\n";
  ::chmod((work / "hang").c_str(), 0755);
  const auto ran = test::runShell(
      work, "KELDORAN_HISTORY=off '" KELDORAN_COMPARE_BINARY
            "' --run 2 ./hang ./cand -cpu & compare=$!; "
            "for i in $(seq 3000); do [ -s side.pid ] && break; sleep 0.01; done; "
            "kill -KILL $compare; wait $compare; echo status $?; side=$(cat side.pid); "
            "for i in $(seq 3000); do kill -0 $side 2>/dev/null || break; sleep 0.01; done; "
            "kill -0 $side 2>/dev/null && { echo side left; kill -KILL $side; }; true");
  EXPECT_NE(ran.output.find("status 137\n"), std::string::npos) << ran.output << ran.errors;
  EXPECT_EQ(ran.output.find("side left"), std::string::npos) << ran.output;
}

// --keep takes only a new or empty directory of its own, and creates each file in it new: what is
// planted there before or during the rounds is never written through, and a FIFO holds nothing up.
TEST_F(InterleavedProgram, KeepsTheRoundsOnlyInAFolderOfItsOwnNeverThroughWhatIsPlanted) {
  // The file outside the kept folder that every planted link points at.
  const auto work = work_.path();
  std::filesystem::create_directories(work / "victim");
  std::ofstream(work / "victim/precious.txt") << "precious\n";
  // Reads the victim file whole, to show that no write went through a link.
  const auto precious = [&] {
    std::ifstream in(work / "victim/precious.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::filesystem::create_directories(work / "planted");
  // The link bears the name the first kept file would get.
  std::filesystem::create_symlink("../victim/precious.txt",
                                  work / "planted/round-001-baseline.json");
  ::mkfifo((work / "fifo-only").c_str(), 0644);
  std::filesystem::create_directories(work / "fifo");
  ::mkfifo((work / "fifo/round-001-baseline.err").c_str(), 0644);
  // A symbolic link to a directory, refused as not a directory of its own.
  std::filesystem::create_directory_symlink("victim", work / "linked");
  struct Refused {
    std::string keep;
    std::string line;
  };
  // Each refusal exits with status 2. "new/kd" shows that only the last level is made, so a
  // missing parent is refused.
  for (const Refused& refused : std::vector<Refused>{
           {"planted",
            "--keep planted: not empty; the rounds are kept only in a "
            "new or empty directory"},
           {"fifo", "--keep fifo: not empty"},
           {"linked", "--keep linked: not a directory of its own"},
           {"fifo-only", "--keep fifo-only: not a directory of its own"},
           {"new/kd", "--keep new/kd: cannot be made: No such file or directory"}}) {
    const auto ran = compare("off", "--run 1 --keep " + refused.keep + " ./base ./cand -cpu");
    EXPECT_EQ(ran.exitStatus, 2) << refused.keep << "\n" << ran.errors;
    EXPECT_NE(ran.errors.find("keldoran-compare: " + refused.line), std::string::npos)
        << ran.errors;
  }
  EXPECT_EQ(precious(), "precious\n");

  // The new directory holds four files named round-NNN-side.json, with a three-digit round.
  const auto made = compare("off", "--run 2 --keep kd ./base ./cand -cpu");
  ASSERT_EQ(made.exitStatus, 0) << made.errors;
  for (const char* name : {"round-001-baseline.json", "round-001-candidate.json",
                           "round-002-candidate.json", "round-002-baseline.json"})
    EXPECT_EQ(readReportFile(work / "kd" / name).index(), 0u) << name;

  // A side that plants a link and a FIFO in the kept folder while the rounds run.
  std::filesystem::create_directories(work / "during");
  // Before running as base, plants a link and a FIFO under the names of round 1's files in the
  // kept folder, which was empty when it was checked.
  std::ofstream(work / "planter") << "#!/bin/sh\nln -s ../victim/precious.txt '"
                                  << (work / "during").string()
                                  << "/round-001-baseline.json' 2>/dev/null\nmkfifo '"
                                  << (work / "during").string()
                                  << "/round-001-candidate.json' 2>/dev/null\n"
                                  << "exec '" << (work / "base").string() << "'\n";
  ::chmod((work / "planter").c_str(), 0755);
  const auto planted = compare("off", "--run 1 --keep during ./planter ./cand -cpu");
  // Creating round 1's files meets the planted names and fails with "File exists", exit 1, and the
  // victim is untouched.
  EXPECT_EQ(planted.exitStatus, 1) << planted.errors;
  EXPECT_NE(planted.errors.find("cannot be made: File exists"), std::string::npos)
      << planted.errors;
  EXPECT_EQ(precious(), "precious\n");
}

}  // namespace
}  // namespace keldoran
