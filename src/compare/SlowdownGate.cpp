#include "compare/SlowdownGate.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "figures/PairedVerdict.h"
#include "base/VisibleText.h"

namespace keldoran {
namespace {

// " (report b.json warned: A; B)" for each of the reports that carries warnings; empty when none.
std::string warnedNote(std::initializer_list<const ReportVerdicts*> reports) {
  std::string note;
  for (const ReportVerdicts* report : reports) {
    if (report->shown.warnings.empty()) continue;
    note += " (report " + report->shown.name + " warned: ";
    for (std::size_t index = 0; index < report->shown.warnings.size(); ++index)
      note += (index == 0 ? "" : "; ") + report->shown.warnings[index];
    note += ")";
  }
  return note;
}

// The limit as it was given: 5, 7.5.
std::string limitText(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", percent);
  return text;
}

// The kind a clock sees, as the gate's lines name it.
const char* kindOf(const Verdict& clock, const ClockVerdicts& clocks) {
  return &clock == &clocks.work ? "work (processor time" : "waiting (wall clock";
}

std::string surelySlowerLine(const std::string& name, ScoreKind score, const Verdict& verdict,
                             double limitPercent, const ClockVerdicts* clocks) {
  char text[220];
  if (clocks)
    std::snprintf(text, sizeof text,
                  "%s slower by more than %s%% with 95%% confidence in its %s ratio %.3f, 97.5%% "
                  "interval %.3f-%.3f)",
                  scoreKey(score), limitText(limitPercent).c_str(), kindOf(verdict, *clocks),
                  *verdict.ratio, verdict.interval95->low, verdict.interval95->high);
  else
    std::snprintf(text, sizeof text,
                  "%s slower by more than %s%% with 95%% confidence (ratio %.3f, 95%% interval "
                  "%.3f-%.3f)",
                  scoreKey(score), limitText(limitPercent).c_str(), *verdict.ratio,
                  verdict.interval95->low, verdict.interval95->high);
  return visibleText(name) + ": " + text;
}

// What the gate finds in one clock of two: each must hold its half of the 95 %.
GateFinding clockFindingOf(const Verdict& clock, double fraction) {
  return gateFindingOf(clock, fraction, kEachClockConfidence);
}

// Waiting the wall clock cannot measure at this load leaves the work to judge the score alone.
bool judgedOnWorkAlone(const ClockVerdicts& clocks, double fraction) {
  return !clocks.waitingMeasurable &&
         clockFindingOf(clocks.wall, fraction) == GateFinding::Unjudged &&
         clockFindingOf(clocks.work, fraction) == GateFinding::NotSlower;
}

// Both clocks' findings: slower on either fails, and only a score neither clock could find slower
// nor leave unjudged passes, but for waiting too noisy at this load to be measured at all, which is
// said and leaves the verdict to the work. The clock that decided, or the unjudged one, comes with it.
std::pair<GateFinding, const Verdict*> bothClocksFinding(const ClockVerdicts& clocks,
                                                        double fraction) {
  const GateFinding work = clockFindingOf(clocks.work, fraction);
  const GateFinding wall = clockFindingOf(clocks.wall, fraction);
  if (work == GateFinding::SurelySlower) return {work, &clocks.work};
  if (wall == GateFinding::SurelySlower) return {wall, &clocks.wall};
  if (work == GateFinding::Unjudged) return {work, &clocks.work};
  if (wall == GateFinding::Unjudged && !judgedOnWorkAlone(clocks, fraction))
    return {wall, &clocks.wall};
  return {GateFinding::NotSlower, nullptr};
}

// The line that says a score passed on its work alone, its waiting not measurable at this load.
std::string workAloneLine(const std::string& name, ScoreKind score, const Verdict& wall) {
  char text[200];
  std::snprintf(text, sizeof text,
                "%s judged on its work alone: the waiting is not measurable at this load (wall "
                "clock 97.5%% interval %.3f-%.3f)",
                scoreKey(score), wall.interval95 ? wall.interval95->low : 0.0,
                wall.interval95 ? wall.interval95->high : 0.0);
  return visibleText(name) + ": " + text;
}

// An interval that reaches both sides of the gate's limit, in a few words.
std::string tooWideText(const RatioInterval& interval, const char* confidence,
                        double limitPercent) {
  char text[200];
  std::snprintf(text, sizeof text,
                "its %s interval %.3f-%.3f reaches both sides of %.3f, too wide to tell a "
                "slowdown of more than %s%%",
                confidence, interval.low, interval.high, 1.0 - limitPercent / 100.0,
                limitText(limitPercent).c_str());
  return text;
}

// Reports made apart without enough earlier pairs of this setup to know the drift.
std::string driftUnknownReason(const Comparison& comparison) {
  return "this machine's drift between sessions is unknown (" +
         std::to_string(comparison.driftPairsKnown) + " of " +
         std::to_string(comparison.driftPairsNeeded) +
         " earlier pairs of this setup in the history); compare builds with --run";
}

// Why one clock of a score judged on both could not be judged, in a few words.
std::string clockUnjudgedReason(const Comparison& comparison, const ScoreVerdict& base,
                                const ScoreVerdict& figure, const Verdict& clock,
                                double limitPercent) {
  const ClockVerdicts& clocks = *figure.clocks;
  const std::string kind = &clock == &clocks.work ? "the work" : "the waiting";
  if (!clock.ratio) return kind + " has no ratio";
  if (comparison.rounds > 0 && !clock.interval95)
    return "too few rounds (" + std::to_string(figure.values.size()) + "; " +
           std::to_string(kFewestRoundsForBothClocks) +
           " give a 97.5% interval on each clock)";
  if (!clock.interval95 || clock.interval95->coverage < kEachClockConfidence)
    return "too few runs (" + std::to_string(base.values.size()) + " and " +
           std::to_string(figure.values.size()) + "; " +
           std::to_string(kFewestRunsForEachClockConfidence) +
           " a side give a 97.5% interval on each clock)";
  if (clock.word == VerdictWord::NoVerdict) return driftUnknownReason(comparison);
  const bool noisy = &clock == &clocks.wall && !clocks.waitingMeasurable;
  return kind + (noisy ? " is not measurable at this load" : "") + ": " +
         tooWideText(*clock.interval95, "97.5%", limitPercent);
}

// Why a score with no sure answer either way could not be judged, in a few words.
std::string unjudgedReason(const Comparison& comparison, const std::optional<ScoreVerdict>& base,
                           const std::optional<ScoreVerdict>& figure, double limitPercent,
                           const Verdict* clock) {
  if (!base || !figure) return "measured by only one of the two reports";
  if (clock) return clockUnjudgedReason(comparison, *base, *figure, *clock, limitPercent);
  const Verdict& verdict = *figure->verdict;
  if (!verdict.ratio) return "the baseline's score is 0, so there is no ratio";
  if (comparison.rounds > 0 && !verdict.interval95)
    return "too few rounds (" + std::to_string(figure->values.size()) + "; " +
           std::to_string(kFewestRoundsForConfidence) + " give a 95% interval)";
  if (!verdict.interval95 || verdict.interval95->coverage < kIntervalConfidence)
    return "too few runs (" + std::to_string(base->values.size()) + " and " +
           std::to_string(figure->values.size()) + "; " +
           std::to_string(kFewestRunsForRatioConfidence) + " a side give a 95% interval)";
  if (verdict.word == VerdictWord::NoVerdict) return driftUnknownReason(comparison);
  return tooWideText(*verdict.interval95, "95%", limitPercent);
}

}  // namespace

GateOutcome gateOnSlowdowns(const Comparison& comparison, double limitPercent,
                            std::span<const ScoreKind> scores) {
  GateOutcome outcome;
  if (comparison.reports.empty()) return outcome;
  const ReportVerdicts& baseline = comparison.reports.front();
  bool slower = false;
  bool unjudged = false;
  std::string passedNote = warnedNote({&baseline});
  for (std::size_t index = 1; index < comparison.reports.size(); ++index) {
    const ReportVerdicts& report = comparison.reports[index];
    const std::string warned = warnedNote({&baseline, &report});
    passedNote += warnedNote({&report});
    for (const ScoreKind score : scores) {
      const auto& figure = report.score(score);
      if (!figure && !baseline.score(score)) continue;  // neither measured it: nothing to judge
      const bool judged = figure && figure->verdict;
      const ClockVerdicts* clocks = judged && figure->clocks ? &*figure->clocks : nullptr;
      const auto [finding, clock] =
          clocks ? bothClocksFinding(*clocks, limitPercent / 100.0)
          : judged
              ? std::pair{gateFindingOf(*figure->verdict, limitPercent / 100.0), nullptr}
              : std::pair<GateFinding, const Verdict*>{GateFinding::Unjudged, nullptr};
      if (finding == GateFinding::NotSlower && clocks &&
          judgedOnWorkAlone(*clocks, limitPercent / 100.0))
        outcome.lines.push_back(workAloneLine(report.shown.name, score, clocks->wall));
      if (finding == GateFinding::SurelySlower) {
        outcome.lines.push_back(surelySlowerLine(report.shown.name, score,
                                                 clock ? *clock : *figure->verdict, limitPercent,
                                                 clocks) +
                                warned);
        slower = true;
      } else if (finding == GateFinding::Unjudged) {
        outcome.lines.push_back(
            visibleText(report.shown.name) + ": " + scoreKey(score) + " could not be judged: " +
            unjudgedReason(comparison, baseline.score(score), figure, limitPercent, clock) +
            warned);
        unjudged = true;
      }
    }
  }
  outcome.status = slower     ? CompareExitStatus::Slower
                   : unjudged ? CompareExitStatus::Unjudged
                              : CompareExitStatus::Compared;
  if (outcome.status == CompareExitStatus::Compared && !passedNote.empty())
    outcome.lines.push_back("--fail-if-slower " + limitText(limitPercent) + " passed" + passedNote);
  return outcome;
}

}  // namespace keldoran
