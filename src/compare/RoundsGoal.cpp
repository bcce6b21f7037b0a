/*
 * Turns the compare command into the goal that --run aims at, measures after each round how small
 * a change each watched score could already see, and decides from that whether the rounds go on.
 * roundsGoalOf is made once; reachesOf then reads each round's comparison, and nextAfterRound
 * weighs those reaches against the goal, the rounds and the time. reachProgressLine and
 * roundsEndLine put the same reaches into words, and roundsNextKey names the stop for the JSON.
 * Only reaches are weighed, never the ratios themselves.
 */
#include "compare/RoundsGoal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "figures/DetectableChange.h"
#include "figures/Statistics.h"

namespace keldoran {
namespace {

// How far a clock could see by its interval's width alone: the goal may lie below the threshold.
std::optional<double> reachOf(const Verdict& clock) {
  return smallestDetectableChange(clock, 0.0);
}

// A percentage as it was given, or half of one: 5%, 2.5%.
std::string givenPercentText(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%g%%", percent);
  return text;
}

// The goal as the lines say it: "2.5% (half the gate's 5%, ...)", or the threshold's "2%".
std::string goalText(const RoundsGoal& goal) {
  const std::string goalPercent = givenPercentText(goal.visibleFraction * 100.0);
  if (!goal.gatePercent) return goalPercent;
  return goalPercent + " (half the gate's " + givenPercentText(*goal.gatePercent) +
         ", so that a score that did not change is judged)";
}

// A missing reach, before any interval exists, never counts as within the goal.
bool within(const std::optional<double>& reach, double fraction) {
  return reach && *reach <= fraction;
}

bool canSee(const ScoreReach& reach, double fraction) {
  // Waiting counts only when it is measurable: with work 1.8%, waiting 7.9%, not measurable, and a
  // goal of 2%, the score can see.
  return within(reach.work, fraction) &&
         (!reach.waitingMeasurable || within(reach.waiting, fraction));
}

// What each score that cannot see the goal could see: "disk could see only 7.9% in its waiting";
// empty when every score can.
std::string shortfallsText(std::span<const ScoreReach> reaches, double fraction) {
  std::string text;
  for (const ScoreReach& reach : reaches) {
    if (canSee(reach, fraction)) continue;
    // The first shortfall gets no separator.
    text += text.empty() ? "" : "; ";
    text += scoreKey(reach.score);
    if (!reach.work) {
      text += " has no interval yet (" + std::to_string(kFewestRoundsForBothClocks) +
              " rounds give one)";
      // Without a work interval there is nothing more to say for this score.
      continue;
    }
    if (!within(reach.work, fraction))
      text += " could see only " + percentText(*reach.work) + " in its work";
    // When work also fell short, the waiting joins its clause: "disk could see only 3.1% in its
    // work, 7.9% in its waiting".
    if (reach.waitingMeasurable && !within(reach.waiting, fraction))
      text += std::string(within(reach.work, fraction) ? " could see only " : ", ") +
              (reach.waiting ? percentText(*reach.waiting) : std::string("nothing")) +
              " in its waiting";
  }
  return text;
}

// Where the scores stood: every one within the goal, or the goal and each one short of it.
std::string standingText(std::span<const ScoreReach> reaches, const RoundsGoal& goal) {
  // Also reached when nothing is watched, since nextAfterRound's all_of holds on no reaches.
  if (reaches.empty()) return ": neither side measured a score it watches";
  const std::string shortfalls = shortfallsText(reaches, goal.visibleFraction);
  if (shortfalls.empty()) return ": every score can see " + goalText(goal);
  return ", short of " + givenPercentText(goal.visibleFraction * 100.0) + ": " + shortfalls;
}

// "; disk's waiting is not measurable at this load" for each score the goal saw on its work alone.
std::string unmeasuredText(std::span<const ScoreReach> reaches) {
  std::string text;
  for (const ScoreReach& reach : reaches)
    if (!reach.waitingMeasurable)
      text +=
          "; " + std::string(scoreKey(reach.score)) + "'s waiting is not measurable at this load";
  return text;
}

// The best reach a score could come to by --max-seconds at the pace so far, on whichever of its
// watched clocks is widest; none while it can see the goal or has no interval to foresee from.
std::optional<double> foreseenReach(const ScoreReach& reach, const RoundsGoal& goal,
                                    int roundsDone, double elapsedSeconds) {
  // A zero elapsed time would divide by zero below, so it gives no foresight.
  if (canSee(reach, goal.visibleFraction) || !reach.work || !goal.maxSeconds ||
      elapsedSeconds <= 0.0)
    return std::nullopt;
  double widest = *reach.work;
  if (reach.waitingMeasurable) {
    // A measurable waiting with no interval yet leaves nothing to foresee from.
    if (!reach.waiting) return std::nullopt;
    widest = std::max(widest, *reach.waiting);
  }
  // The rounds the time limit would allow at the pace so far, capped by the most rounds. The max
  // keeps the projection from falling below the rounds done once the limit has passed. Example: 16
  // rounds in 48 s with 600 s gives 200, capped at 100.
  const double roundsByLimit = std::min<double>(
      goal.rounds, roundsDone * std::max(*goal.maxSeconds, elapsedSeconds) / elapsedSeconds);
  // Width narrows as one over the root of the rounds: 15.5% × √(16/100) gives 6.2%.
  return widest * std::sqrt(roundsDone / roundsByLimit);
}

// The worst of the scores' foreseen reaches.
std::optional<double> worstForeseenReach(const RoundsGoal& goal,
                                         std::span<const ScoreReach> reaches, int roundsDone,
                                         double elapsedSeconds) {
  std::optional<double> worst;
  for (const ScoreReach& reach : reaches)
    if (const auto foreseen = foreseenReach(reach, goal, roundsDone, elapsedSeconds))
      worst = std::max(worst.value_or(0.0), *foreseen);
  return worst;
}

// --max-seconds as it was given: "120".
std::string maxSecondsText(const RoundsGoal& goal) {
  char limit[48];
  // The 0 fallback does not reach the stop lines, since nextAfterRound gives OutOfTime and GaveUp
  // only with a limit set.
  std::snprintf(limit, sizeof limit, "%g", goal.maxSeconds.value_or(0.0));
  return limit;
}

std::string roundsText(int rounds) {
  return std::to_string(rounds) + (rounds == 1 ? " round" : " rounds");
}

}  // namespace

RoundsGoal roundsGoalOf(const CompareCommand& command) {
  RoundsGoal goal;
  goal.count = command.roundsCount;
  goal.rounds = command.rounds;
  goal.gatePercent = command.failIfSlowerPercent;
  // A gate of 5% makes the goal 5/200 = 0.025, which is 2.5%.
  goal.visibleFraction =
      goal.gatePercent ? *goal.gatePercent / 200.0 : command.rules.thresholdFraction;
  goal.scores = command.gatedScores;
  if (command.maxSeconds) goal.maxSeconds = *command.maxSeconds;
  return goal;
}

std::vector<ScoreReach> reachesOf(const Comparison& soFar, std::span<const ScoreKind> scores) {
  std::vector<ScoreReach> reaches;
  // With fewer than two reports there is no comparison to read reaches from.
  if (soFar.reports.size() < 2) return reaches;
  for (const ScoreKind score : scores) {
    const auto& figure = soFar.reports.back().score(score);
    // The last report is judged against the first; a score counts only with a verdict on the last
    // and a figure on the first.
    if (!figure || !figure->verdict || !soFar.reports.front().score(score)) continue;
    ScoreReach reach;
    reach.score = score;
    if (figure->clocks) {
      reach.work = reachOf(figure->clocks->work);
      // The waiting's reach is taken from the wall clock's verdict.
      reach.waiting = reachOf(figure->clocks->wall);
      reach.waitingMeasurable = figure->clocks->waitingMeasurable;
    } else {
      reach.work = reachOf(*figure->verdict);  // a side of an older version kept one clock
    }
    reaches.push_back(reach);
  }
  return reaches;
}

RoundsNext nextAfterRound(const RoundsGoal& goal, std::span<const ScoreReach> reaches,
                          int roundsDone, double elapsedSeconds) {
  // Auto looks only on whole ABBA pairs: round 8, then 10, 12 and so on.
  const bool looks =
      goal.count == RoundsCount::Auto && roundsDone >= kFirstLookRounds && roundsDone % 2 == 0;
  // Reached is checked before the rounds run out, so a goal met on the last round is reported as
  // reached.
  if (looks && std::all_of(reaches.begin(), reaches.end(), [&](const ScoreReach& reach) {
        return canSee(reach, goal.visibleFraction);
      }))
    return RoundsNext::Reached;
  if (roundsDone >= goal.rounds)
    return goal.count == RoundsCount::Given ? RoundsNext::AllGiven : RoundsNext::OutOfRounds;
  if (goal.maxSeconds && elapsedSeconds >= *goal.maxSeconds) return RoundsNext::OutOfTime;
  if (looks && roundsDone >= kFewestRoundsToForesee) {
    const auto worst = worstForeseenReach(goal, reaches, roundsDone, elapsedSeconds);
    // Example: goal 2.5%, worst foreseen 6.2%, which is above 2 × 2.5 = 5%, so the rounds give up.
    if (worst && *worst > kHopelessReachFactor * goal.visibleFraction) return RoundsNext::GaveUp;
  }
  return RoundsNext::GoOn;
}

const char* roundsNextKey(RoundsNext why) {
  switch (why) {
    case RoundsNext::Reached:
      return "reached";
    case RoundsNext::AllGiven:
      return "all given";
    case RoundsNext::OutOfTime:
      return "max seconds";
    case RoundsNext::OutOfRounds:
      return "most rounds";
    case RoundsNext::GaveUp:
      return "gave up";
    case RoundsNext::GoOn:
      break;
  }
  // GoOn has no stop of its own to name.
  return "going on";
}

std::string reachProgressLine(int roundsDone, std::span<const ScoreReach> reaches) {
  std::string line = "round " + std::to_string(roundsDone);
  // Before both clocks have intervals there is no reach to show, only the count towards the first
  // look.
  if (roundsDone < kFewestRoundsForBothClocks)
    return line + " of at least " + std::to_string(kFirstLookRounds);
  line += ":";
  for (const ScoreReach& reach : reaches) {
    // Comparing addresses marks the first score, which takes a space rather than "; ".
    line += (&reach == reaches.data() ? " " : "; ") + std::string(scoreKey(reach.score));
    if (!reach.work) {
      line += " has no interval";
      continue;
    }
    line += " could see work " + percentText(*reach.work) + ", waiting" +
            (reach.waitingMeasurable && reach.waiting ? " " + percentText(*reach.waiting)
                                                      : ": not measurable at this load");
  }
  return line;
}

std::string roundsEndLine(RoundsNext why, const RoundsGoal& goal,
                          std::span<const ScoreReach> reaches, int roundsDone,
                          double elapsedSeconds) {
  char seconds[48];
  // Elapsed seconds are rounded to whole seconds for every line that shows them.
  std::snprintf(seconds, sizeof seconds, " in %.0f s", elapsedSeconds);
  switch (why) {
    case RoundsNext::Reached:
      return "reached after " + roundsText(roundsDone) + seconds + standingText(reaches, goal) +
             unmeasuredText(reaches);
    case RoundsNext::OutOfTime: {
      const std::string stopped = "stopped at --max-seconds " + maxSecondsText(goal) + " after ";
      // Given counts carry no reaches, so this line says only how many of the rounds were done.
      if (goal.count == RoundsCount::Given)
        return stopped + std::to_string(roundsDone) + " of " + roundsText(goal.rounds);
      return stopped + roundsText(roundsDone) + standingText(reaches, goal);
    }
    case RoundsNext::OutOfRounds:
      return "stopped after " + roundsText(roundsDone) + ", the most --run takes" +
             standingText(reaches, goal);
    case RoundsNext::GaveUp: {
      // Recomputed from the same inputs nextAfterRound used, so it gives the figure that caused
      // the stop.
      const auto worst = worstForeseenReach(goal, reaches, roundsDone, elapsedSeconds);
      return "gave up after " + roundsText(roundsDone) + seconds + standingText(reaches, goal) +
             "; by --max-seconds " + maxSecondsText(goal) + " it could narrow to about " +
             percentText(worst.value_or(0.0)) + " at best";
    }
    case RoundsNext::GoOn:
    case RoundsNext::AllGiven:
      // Neither case has a stop to explain, so both get the empty line.
      break;
  }
  return "";
}

}  // namespace keldoran
