/*
 * Turns a verdict reached on both clocks, work (processor time) and wall (monotonic), into a
 * phrase that leads with the deciding clock, and states the smallest change each clock could
 * detect; decidingClockOf does the choosing.
 */
#include "compare/ClockVerdictText.h"

#include "compare/FigureText.h"
#include "figures/DetectableChange.h"

namespace keldoran {
namespace {

constexpr const char* kWaitingNotMeasurable = "waiting: not measurable at this load";

// "0.900, 0.880-0.920", or the ratio alone without an interval.
std::string ratioWithInterval(const Verdict& verdict) {
  if (!verdict.ratio) return "no ratio";
  std::string text = ratioText(*verdict.ratio);
  if (verdict.interval95)
    text += ", " + ratioText(verdict.interval95->low) + "-" + ratioText(verdict.interval95->high);
  return text;
}

std::string wallText(const ClockVerdicts& clocks) {
  // When the waiting is unmeasurable and the wall saw no change, the not-measurable phrase
  // replaces a wall ratio that would only look like a finding.
  if (!clocks.waitingMeasurable && clocks.wall.word == VerdictWord::Same)
    return kWaitingNotMeasurable;
  return "wall " + ratioWithInterval(clocks.wall);
}

}  // namespace

std::string decidingKindOf(const ClockVerdicts& clocks, VerdictWord word) {
  switch (decidingClockOf(clocks, word)) {
    case DecidingClock::None: return "";
    case DecidingClock::Work: return "work";
    case DecidingClock::Wall: return "waiting";
  }
  return "";
}

std::string clockVerdictText(const ClockVerdicts& clocks, VerdictWord word) {
  const std::string kind = decidingKindOf(clocks, word);
  const std::string said = word == VerdictWord::NoVerdict ? "no verdict" : verdictWordText(word);
  // A waiting verdict calls the work unchanged when the work's own verdict is Same; otherwise both
  // ratios show.
  if (kind == "waiting")
    return said + " (waiting: " + wallText(clocks) + "; work " +
           (clocks.work.word == VerdictWord::Same ? "unchanged" : ratioWithInterval(clocks.work)) +
           ")";
  if (kind == "work")
    return said + " (work: " + ratioWithInterval(clocks.work) + "; " + wallText(clocks) + ")";
  return said + " (work " + ratioWithInterval(clocks.work) + "; " + wallText(clocks) + ")";
}

std::string smallestChangeByKindText(const ClockVerdicts& clocks, double thresholdFraction) {
  const auto work = smallestDetectableChange(clocks.work, thresholdFraction);
  // Without a work figure the line is empty; a work figure of 0.02 shows as "work 2.0%".
  if (!work) return "";
  const auto waiting = smallestDetectableChange(clocks.wall, thresholdFraction);
  return "work " + fixedDecimalsText(*work * 100.0, 1) + "%, " +
         (clocks.waitingMeasurable && waiting
              ? "waiting " + fixedDecimalsText(*waiting * 100.0, 1) + "%"
              : std::string(kWaitingNotMeasurable));
}

}  // namespace keldoran
