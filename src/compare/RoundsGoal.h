#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compare/CompareCommand.h"
#include "compare/Comparison.h"

namespace keldoran {

// --run auto looks first after four ABBA pairs, the fewest whole pairs that give each clock its
// 97.5 % interval, then after every pair.
inline constexpr int kFirstLookRounds = 8;

// --run auto gives up on a goal only after this many rounds, when an interval's width has settled
// enough to say how far the rest of the time could narrow it.
inline constexpr int kFewestRoundsToForesee = 16;

// It gives up when even the rounds left would narrow a score's reach to no better than this many
// times the goal, the interval narrowing as one over the square root of the rounds.
inline constexpr double kHopelessReachFactor = 2.0;

// What --run aims at: the rounds given, or with auto every watched score able to see a change of
// `visibleFraction` on each clock that can measure it; either within `maxSeconds`.
struct RoundsGoal {
  RoundsCount count = RoundsCount::Given;
  int rounds = 10;  // given: how many; auto: the most
  double visibleFraction = 0.02;
  std::optional<double> gatePercent;  // the gate's PCT the goal was halved from, if any
  std::vector<ScoreKind> scores;      // the scores auto watches
  std::optional<double> maxSeconds;
};

// Half the gate's PCT, else the threshold, over the gate's scores (else all), within
// --max-seconds. Half, since an interval that holds 1 and reaches no further than PCT/2 either
// side of its ratio lies above 1 - PCT: an unchanged score is then always judged.
RoundsGoal roundsGoalOf(const CompareCommand& command);

// How far one score could see so far: the smallest change each clock could have called, by the
// width of its interval alone; none before there is an interval.
struct ScoreReach {
  ScoreKind score = ScoreKind::Overall;
  std::optional<double> work;
  std::optional<double> waiting;
  bool waitingMeasurable = false;  // false: the waiting stays out of the goal, as out of the gate

  bool operator==(const ScoreReach&) const = default;
};

// Each watched score that both sides measured, with how far it could see.
std::vector<ScoreReach> reachesOf(const Comparison& soFar, std::span<const ScoreKind> scores);

// After a whole round: go on, or stop because every score can see the goal, the rounds given are
// done, the time is spent, the most rounds --run takes are done, or the rounds --max-seconds
// leaves could not bring a score within the goal.
enum class RoundsNext { GoOn, Reached, AllGiven, OutOfTime, OutOfRounds, GaveUp };

// How the JSON names why the rounds stopped: "reached", "all given", "max seconds", "most rounds",
// "gave up".
const char* roundsNextKey(RoundsNext why);

// Looks only at how far each score could see, never at its ratio, so that looking after every
// pair leaves the verdict's confidence as it is.
RoundsNext nextAfterRound(const RoundsGoal& goal, std::span<const ScoreReach> reaches,
                          int roundsDone, double elapsedSeconds);

// A round of --run auto as standard error shows it: "round 9: cpu could see work 3.1%, waiting
// 8.2%", or before any interval "round 3 of at least 8".
std::string reachProgressLine(int roundsDone, std::span<const ScoreReach> reaches);

// Why the rounds stopped, in one line: "reached after 12 rounds in 74 s: every score can see 2.5%
// (half the gate's 5%, ...)", "stopped at --max-seconds 120 after 18 rounds, short of 2.5%: disk
// could see only 7.9% in its waiting", "gave up after 16 rounds in 48 s, short of 2.5%: ...; by
// --max-seconds 600 it could narrow to about 6.2% at best"; empty when the rounds given were all
// done.
std::string roundsEndLine(RoundsNext why, const RoundsGoal& goal,
                          std::span<const ScoreReach> reaches, int roundsDone,
                          double elapsedSeconds);

}  // namespace keldoran
