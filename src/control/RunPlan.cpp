/*
 * Decides how often the selected benchmark runs and words the progress between runs. A fixed count
 * stops once runs_ runs are done. Automatic runs stop at kMostRuns, when the next run would pass
 * the time cap, or once the minimum is met and every score's median interval from scoreFiguresOf
 * lies within the target fraction. The same figures feed the between-runs line and the closing
 * summary sentence.
 */
#include "control/RunPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "control/RunFigures.h"
#include "figures/RunLimits.h"

namespace keldoran {
namespace {

std::string percentWithOneDecimal(double fraction) {
  char text[32];
  // 0.014 prints as "1.4"; the caller appends the percent sign.
  std::snprintf(text, sizeof text, "%.1f", fraction * 100.0);
  return text;
}

std::string wholePercentOf(double fraction) {
  char text[32];
  // %g drops trailing zeros: a target of 0.01 prints as "1", and 0.025 as "2.5".
  std::snprintf(text, sizeof text, "%g", fraction * 100.0);
  return text;
}

// "Run 1 of 3: CPU 635009": each score of the run that just ended.
std::string countedProgressText(int run, int runCount, const RunRecord& record) {
  std::string text = "Run " + std::to_string(run) + " of " + std::to_string(runCount) + ":";
  for (const Workload workload : kWorkloads) {
    if (const auto& result = record.test(workload))
      text += " " + std::string(scoreNameOf(workload)) + " " +
              std::to_string(std::lround(result->score));
  }
  if (record.overall)
    text += " " + std::string(scoreNameOf(std::nullopt)) + " " +
            std::to_string(std::lround(*record.overall));
  return text;
}

}  // namespace

RunPlan::RunPlan(const RunConfiguration& configuration, double startSeconds)
    : runs_(std::max(1, configuration.runs)),
      automatic_(configuration.automaticRuns),
      clock_(configuration.measurement.clock),
      startSeconds_(startSeconds) {}

bool RunPlan::allWithinTarget(const ProgramRecord& record) const {
  const std::vector<ScoreFigure> figures = scoreFiguresOf(record, clock_);
  // With no figures, as before any run or with no run mode recorded, the target never counts as
  // met.
  if (figures.empty()) return false;
  for (const ScoreFigure& figure : figures) {
    // A score with a single run has no interval, so it never meets the target.
    if (!figure.interval || figure.interval->halfWidthFraction() > automatic_->targetFraction)
      return false;
  }
  return true;
}

bool RunPlan::wantsAnother(const ProgramRecord& record, double nowSeconds) const {
  const int done = static_cast<int>(record.runs.size());
  if (!automatic_) return done < runs_;
  if (done == 0) return true;
  if (done >= kMostRuns) return false;
  // The next run would take about as long as the average one so far.
  const double spentSeconds = nowSeconds - startSeconds_;
  // After 4 runs in 40 s the next run is guessed at 10 s; with a 45 s cap, 40 + 10 = 50 exceeds it
  // and no run starts.
  if (spentSeconds + spentSeconds / done > automatic_->maximumSeconds) return false;
  // Below the minimum, runs continue whatever the intervals show.
  return done < automatic_->minimumRuns || !allWithinTarget(record);
}

std::optional<bool> RunPlan::targetMet(const ProgramRecord& record) const {
  if (!automatic_) return std::nullopt;
  // Needs both enough runs and every interval narrow enough.
  return static_cast<int>(record.runs.size()) >= automatic_->minimumRuns && allWithinTarget(record);
}

std::string RunPlan::progressText(const ProgramRecord& record, TextFor textFor) const {
  // Reads the last run, so the record must already hold at least one.
  if (!automatic_)
    return countedProgressText(static_cast<int>(record.runs.size()), runs_,
                               record.runs.back());
  std::string text = "Run " + std::to_string(record.runs.size()) + ":";
  for (const ScoreFigure& figure : scoreFiguresOf(record, clock_)) {
    text += " " + std::string(scoreNameOf(figure.workload)) + " ";
    // The old screen's character set has its own plus-minus sign.
    const std::string plusMinus = textFor == TextFor::Screen ? "\xF1" : "\u00b1";
    text += figure.interval ? plusMinus + " " +
                                  percentWithOneDecimal(figure.interval->halfWidthFraction()) + " %"
                            : std::to_string(std::lround(figure.scores.back()));
    text += ";";
  }
  // Drops the final semicolon; with no figures it drops the colon instead.
  text.pop_back();
  return text;
}

std::string automaticRunsText(const ProgramRecord& record,
                              const std::optional<AutomaticRuns>& automatic) {
  // Empty for a fixed count, or when no target result was recorded.
  if (!automatic || !record.targetMet) return {};
  const std::string target = "\u00b1" + wholePercentOf(automatic->targetFraction) + "%";
  const std::string runs = "Runs: " + std::to_string(record.runs.size());
  if (*record.targetMet)
    return runs + " until every interval was within " + target + " (target met)";
  // One line that fits the 80 columns of the screen it follows.
  char spent[64];
  std::snprintf(spent, sizeof spent, " in %.0f s of %.0f s", record.runsSeconds,
                automatic->maximumSeconds);
  // Reaching kMostRuns explains the stop; otherwise the time spent against the cap does.
  const bool outOfRuns = static_cast<int>(record.runs.size()) >= kMostRuns;
  return runs + (outOfRuns ? ", the most allowed" : spent) + "; not every interval within " +
         target + " (target not met)";
}

}  // namespace keldoran
