// When --run stops adding rounds: a fake sequence of rounds, each with how far every watched
// score could see by then and the time spent, stepped through the rule as the rounds would be.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ReportSamples.h"
#include "compare/CompareCommand.h"
#include "compare/InterleavedComparison.h"
#include "compare/RoundsGoal.h"

namespace keldoran {
namespace {

struct StopCase {
  const char* name;
  RoundsGoal goal;
  // How far the watched scores could see after `round` whole rounds.
  std::function<std::vector<ScoreReach>(int round)> reachesAfter;
  double secondsPerRound;
  int stoppedAfter;
  RoundsNext why;
  std::string line;  // the start of the line that says why; empty: none
};

class RoundsStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(RoundsStop, AtTheFirstPairThatReachesTheGoalOrWhenTimeOrRoundsRunOut) {
  const StopCase& given = GetParam();
  int round = 0;
  RoundsNext next = RoundsNext::GoOn;
  std::vector<ScoreReach> reaches;
  while (next == RoundsNext::GoOn && round < 2000) {
    ++round;
    reaches = given.reachesAfter(round);
    next = nextAfterRound(given.goal, reaches, round, round * given.secondsPerRound);
  }
  EXPECT_EQ(round, given.stoppedAfter);
  EXPECT_EQ(static_cast<int>(next), static_cast<int>(given.why));
  const std::string line =
      roundsEndLine(next, given.goal, reaches, round, round * given.secondsPerRound);
  if (given.line.empty())
    EXPECT_EQ(line, "");
  else
    EXPECT_EQ(line.substr(0, given.line.size()), given.line) << line;
}

RoundsGoal autoGoal(double percent, std::optional<double> maxSeconds = 600) {
  RoundsGoal goal;
  goal.count = RoundsCount::Auto;
  goal.rounds = kMostRounds;
  goal.visibleFraction = percent / 100.0;
  goal.scores = {ScoreKind::Processor, ScoreKind::Disk};
  goal.maxSeconds = maxSeconds;
  return goal;
}

RoundsGoal givenGoal(int rounds, std::optional<double> maxSeconds) {
  RoundsGoal goal = autoGoal(5, maxSeconds);
  goal.count = RoundsCount::Given;
  goal.rounds = rounds;
  return goal;
}

// No interval below 7 rounds; from then on each clock's reach, the waiting measurable or not.
std::function<std::vector<ScoreReach>(int)> reaching(std::function<double(int)> work,
                                                     std::function<double(int)> waiting,
                                                     bool waitingMeasurable = true) {
  return [=](int round) {
    std::vector<ScoreReach> reaches;
    for (const ScoreKind score : {ScoreKind::Processor, ScoreKind::Disk}) {
      ScoreReach reach;
      reach.score = score;
      if (round >= kFewestRoundsForBothClocks) {
        reach.work = work(round);
        reach.waiting = waiting(round);
        reach.waitingMeasurable = waitingMeasurable;
      }
      reaches.push_back(reach);
    }
    return reaches;
  };
}

std::function<double(int)> steady(double reach) {
  return [=](int) { return reach; };
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, RoundsStop,
    ::testing::Values(
        // Within 5 % from round 7 on: not before the first look after four pairs.
        StopCase{"narrow at once, first look after four pairs", autoGoal(5),
                 reaching(steady(0.02), steady(0.03)), 5.0, 8, RoundsNext::Reached,
                 "reached after 8 rounds in 40 s: every score can see 5%"},
        // The waiting comes within 5 % at round 11 (0.54 / 11): the pair after it looks.
        StopCase{"widths shrinking, looked at after each pair", autoGoal(5),
                 reaching(steady(0.02), [](int round) { return 0.54 / round; }), 5.0, 12,
                 RoundsNext::Reached, "reached after 12 rounds in 60 s: every score can see 5%"},
        StopCase{"widths never shrinking", autoGoal(5, 120), reaching(steady(0.02), steady(0.079)),
                 10.0, 12, RoundsNext::OutOfTime,
                 "stopped at --max-seconds 120 after 12 rounds, short of 5%: cpu could see only "
                 "7.9% in its waiting; disk could see only 7.9% in its waiting"},
        StopCase{"the work too wide as well", autoGoal(5, 100),
                 reaching(steady(0.061), steady(0.08)), 10.0, 10, RoundsNext::OutOfTime,
                 "stopped at --max-seconds 100 after 10 rounds, short of 5%: cpu could see only "
                 "6.1% in its work, 8.0% in its waiting"},
        // The wall clock too noisy to measure anything stays out of the goal, as out of the gate.
        StopCase{"waiting not measurable at this load", autoGoal(5),
                 reaching(steady(0.04), steady(0.4), false), 5.0, 8, RoundsNext::Reached,
                 "reached after 8 rounds in 40 s: every score can see 5%; cpu's waiting is not "
                 "measurable at this load; disk's waiting is not measurable at this load"},
        // The goal is the width alone: a gate below the threshold can be reached.
        StopCase{"a goal below the threshold", autoGoal(1), reaching(steady(0.009), steady(0.01)),
                 5.0, 8, RoundsNext::Reached,
                 "reached after 8 rounds in 40 s: every score can see 1%"},
        StopCase{"time spent before any interval", autoGoal(5, 30),
                 reaching(steady(0.02), steady(0.02)), 10.0, 3, RoundsNext::OutOfTime,
                 "stopped at --max-seconds 30 after 3 rounds, short of 5%: cpu has no interval "
                 "yet (7 rounds give one); disk has no interval yet"},
        // 16 rounds in 80 s: the 120 rounds 600 s allows would narrow 40% to 14.6% at best.
        StopCase{"hopeless at this pace: given up once the widths have settled", autoGoal(5),
                 reaching(steady(0.02), steady(0.40)), 5.0, 16, RoundsNext::GaveUp,
                 "gave up after 16 rounds in 80 s, short of 5%: cpu could see only 40.0% in its "
                 "waiting; disk could see only 40.0% in its waiting; by --max-seconds 600 it could "
                 "narrow to about 14.6% at best"},
        // 10% at round 16 could narrow to 3.7% by 600 s: worth the rounds, reached at 64.
        StopCase{"slow but reachable: not given up", autoGoal(5),
                 reaching(steady(0.02), [](int round) { return 0.4 / std::sqrt(round); }), 5.0, 64,
                 RoundsNext::Reached, "reached after 64 rounds in 320 s: every score can see 5%"},
        StopCase{"the most rounds",
                 [] {
                   RoundsGoal goal = autoGoal(5, std::nullopt);
                   goal.rounds = 20;
                   return goal;
                 }(),
                 reaching(steady(0.07), steady(0.02)), 1.0, 20, RoundsNext::OutOfRounds,
                 "stopped after 20 rounds, the most --run takes, short of 5%: cpu could see only "
                 "7.0% in its work"},
        StopCase{"rounds given, all done", givenGoal(10, std::nullopt),
                 reaching(steady(0.5), steady(0.5)), 100.0, 10, RoundsNext::AllGiven, ""},
        // The round that crosses the time is the last; the rounds given never look at widths.
        StopCase{"rounds given, time spent", givenGoal(10, 60), reaching(steady(0.0), steady(0.0)),
                 11.0, 6, RoundsNext::OutOfTime,
                 "stopped at --max-seconds 60 after 6 of 10 rounds"}),
    [](const auto& info) { return test::caseNameOf(info.param.name); });

// The gate's goal is half its limit: an interval that holds 1 and reaches PCT/2 either side of its
// ratio lies above 1 - PCT, so an unchanged score is judged; without a gate, the threshold.
TEST(RoundsGoal, IsHalfTheGatesLimitElseTheThreshold) {
  const auto commandOf = [](std::vector<const char*> words) {
    words.insert(words.begin(), "keldoran-compare");
    const auto parsed =
        parseCompareCommand(static_cast<int>(words.size()), const_cast<char**>(words.data()));
    EXPECT_TRUE(std::holds_alternative<CompareCommand>(parsed));
    return std::get<CompareCommand>(parsed);
  };
  const RoundsGoal gated = roundsGoalOf(
      commandOf({"--run", "auto", "--fail-if-slower", "5", "--scores", "disk", "a", "b"}));
  EXPECT_EQ(gated.count, RoundsCount::Auto);
  EXPECT_DOUBLE_EQ(gated.visibleFraction, 0.025);
  EXPECT_EQ(gated.scores, std::vector<ScoreKind>{ScoreKind::Disk});
  EXPECT_EQ(gated.maxSeconds, 600.0);
  ScoreReach disk;
  disk.score = ScoreKind::Disk;
  disk.work = 0.02;
  disk.waiting = 0.03;
  disk.waitingMeasurable = true;
  EXPECT_EQ(nextAfterRound(gated, {{disk}}, 8, 50.0), RoundsNext::GoOn) << "3% is not 2.5%";
  EXPECT_EQ(roundsEndLine(RoundsNext::OutOfTime, gated, {{disk}}, 90, 603.0),
            "stopped at --max-seconds 600 after 90 rounds, short of 2.5%: disk could see only "
            "3.0% in its waiting");
  disk.waiting = 0.025;
  EXPECT_EQ(nextAfterRound(gated, {{disk}}, 8, 50.0), RoundsNext::Reached);
  EXPECT_EQ(roundsEndLine(RoundsNext::Reached, gated, {{disk}}, 8, 50.0),
            "reached after 8 rounds in 50 s: every score can see 2.5% (half the gate's 5%, so that "
            "a score that did not change is judged)");

  EXPECT_EQ(roundsEndLine(RoundsNext::Reached, gated, {}, 8, 50.0),
            "reached after 8 rounds in 50 s: neither side measured a score it watches");

  const RoundsGoal ungated = roundsGoalOf(
      commandOf({"--run", "auto", "--threshold", "3", "--max-seconds", "30", "a", "b"}));
  EXPECT_DOUBLE_EQ(ungated.visibleFraction, 0.03);
  EXPECT_EQ(ungated.maxSeconds, 30.0);
  EXPECT_EQ(ungated.scores.size(), kScoreKinds.size());
  const RoundsGoal given = roundsGoalOf(commandOf({"--run", "12", "a", "b"}));
  EXPECT_EQ(given.count, RoundsCount::Given);
  EXPECT_EQ(given.rounds, 12);
  EXPECT_FALSE(given.maxSeconds) << "rounds given have no bound unless one is given";
}

// Rounds of a candidate whose processor time moves by `wobble` from round to round, and is
// `shift` times the baseline's throughout.
InterleavedReports wobblingRounds(double shift, int rounds) {
  InterleavedReports reports;
  for (int round = 1; round <= rounds; ++round) {
    const double wobble = 1.0 + 0.01 * ((round * 7) % 11 - 5);
    Report candidate = test::fullRunReport(1000, 500, 400, 900);
    for (ReportedSamples& run : candidate.test(Workload::Processor)->samples)
      for (auto* clock : {&run.repetitionWallSeconds, &run.repetitionProcessorSeconds})
        for (double& seconds : *clock) seconds *= shift * wobble;
    reports.baseline.push_back(test::fullRunReport(1000, 500, 400, 900));
    reports.candidate.push_back(candidate);
  }
  return reports;
}

// The rule sees only how wide each interval is: a slower candidate with the same spread reaches
// as far, so stopping cannot pick the rounds that happen to show a change.
TEST(RoundsReach, IsTheSameWhateverTheRatio) {
  const std::vector<ScoreKind> cpu{ScoreKind::Processor};
  const auto same = reachesOf(compareInterleaved("a", "b", wobblingRounds(1.0, 12), {}), cpu);
  const Comparison slower = compareInterleaved("a", "b", wobblingRounds(1.25, 12), {});
  const auto slowerReach = reachesOf(slower, cpu);
  ASSERT_EQ(same.size(), 1u);
  ASSERT_EQ(slowerReach.size(), 1u);
  ASSERT_TRUE(same[0].work && slowerReach[0].work);
  EXPECT_GT(*same[0].work, 0.02);
  EXPECT_NEAR(*slowerReach[0].work, *same[0].work, 1e-9);
  EXPECT_NEAR(*slowerReach[0].waiting, *same[0].waiting, 1e-9);
  EXPECT_EQ(slower.reports.back().score(ScoreKind::Processor)->verdict->word, VerdictWord::Slower);
  // A score neither side measured is not watched.
  EXPECT_TRUE(reachesOf(compareInterleaved("a", "b", {}, {}), cpu).empty());
}

}  // namespace
}  // namespace keldoran
