#pragma once

#include <optional>
#include <string>

#include "bench/MeasurementRule.h"
#include "control/RunConfiguration.h"
#include "control/ProgramRecord.h"

namespace keldoran {

// How many times the selected run is repeated: a fixed count, or automatically until every
// score's interval is narrow enough, within a cap on the time spent.
class RunPlan {
 public:
  RunPlan(const RunConfiguration& configuration, double startSeconds);

  // Asked before each run, with the record so far and the monotonic clock's reading.
  bool wantsAnother(const ProgramRecord& record, double nowSeconds) const;

  // Automatic runs: whether every score's interval is within the target. Empty for a fixed count.
  std::optional<bool> targetMet(const ProgramRecord& record) const;

  // The line shown between runs: "Run 1 of 3: CPU 635009", or with automatic runs
  // "Run 3: CPU ± 1.4 %", the sign in the screen's own character set or, for a line on a stream,
  // in UTF-8.
  enum class TextFor { Screen, Stream };
  std::string progressText(const ProgramRecord& record, TextFor textFor = TextFor::Screen) const;

 private:
  bool allWithinTarget(const ProgramRecord& record) const;

  int runs_ = 1;
  std::optional<AutomaticRuns> automatic_;
  ClockKind clock_ = ClockKind::Ticks;
  double startSeconds_ = 0.0;
};

// "Runs: 7 until every interval was within ±1% (target met)", or why it stopped short.
std::string automaticRunsText(const ProgramRecord& record,
                              const std::optional<AutomaticRuns>& automatic);

}  // namespace keldoran
