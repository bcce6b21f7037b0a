#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ErrorCode.h"
#include "base/RunMode.h"
#include "base/Workload.h"
#include "bench/MeasurementRule.h"
#include "bench/TestResult.h"
#include "results/Scores.h"

namespace keldoran {

// A failure that ended the program, as the fatal-error screen showed it.
struct ProgramFailure {
  ErrorCode code = ErrorCode::IllegalFunctionCall;
  std::int32_t line = 0;
};

// One run of the selected benchmark: what each test it ran handed back, and a full run's overall.
struct RunRecord {
  std::array<std::optional<TestResult>, kWorkloadCount> tests;  // by workload
  std::optional<float> overall;

  std::optional<TestResult>& test(Workload workload) { return tests[indexOf(workload)]; }
  const std::optional<TestResult>& test(Workload workload) const {
    return tests[indexOf(workload)];
  }
  Scores scores() const;
};

// What the runs leave for the report and the summary once the program has ended.
struct ProgramRecord {
  std::optional<RunMode> runMode;
  MeasurementRule measurement;  // how every test timed its work
  std::vector<RunRecord> runs;
  bool benchmarkCompleted = false;  // every test of every run stored its score
  std::optional<ProgramFailure> failure;
  std::optional<bool> targetMet;  // automatic runs: every interval came within the target
  double runsSeconds = 0.0;       // from the first run's start to the last one's end
  std::optional<std::string> advice;  // full runs: what the results chart advised, of the last run

  // The scores of the last run, the one whose screens were shown.
  Scores lastScores() const { return runs.empty() ? Scores{} : runs.back().scores(); }
};

}  // namespace keldoran
