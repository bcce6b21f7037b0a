#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/HostFacts.h"
#include "base/RunMode.h"
#include "base/Workload.h"
#include "figures/MachineState.h"
#include "figures/MedianInterval.h"
#include "figures/Statistics.h"

namespace keldoran {

// Version 5: every repetition on both clocks, the monotonic one and processor time.
inline constexpr int kReportFormatVersion = 5;
// The version that added each repetition's times on both clocks.
inline constexpr int kBothClocksSinceVersion = 5;
// Version 4: what other programs and the hypervisor took of the processors during each run of a
// test.
// The version that added each run's shares of the cores (otherProcessorShare, stealShare).
inline constexpr int kProcessorSharesSinceVersion = 4;
// Version 3: every timed repetition, the machine's state at the start and the end, each score's
// interval and the warnings.
// Version 2: every run's values with their median, spread and extremes, and what was measured.
// Version 1: one run, no statistics; still read.
inline constexpr int kOldestReadableReportVersion = 1;

// The run mode of a full run; a test run alone goes by its workload's report key, which is also
// its key under "tests".
inline constexpr std::string_view kFullRunModeKey = "full";

constexpr std::string_view reportKeyOf(Workload workload) {
  return namesOf(workload).reportKey;
}

constexpr std::string_view reportKeyOf(RunMode mode) {
  const std::optional<Workload> alone = aloneWorkloadOf(mode);
  return alone ? reportKeyOf(*alone) : kFullRunModeKey;
}

// One run of a test: each timed repetition, and what the processor gave it.
struct ReportedSamples {
  std::vector<double> repetitionSeconds;  // by the report's clock
  double wallSeconds = 0.0;               // the repetitions on the monotonic clock, summed
  double processorSeconds = 0.0;          // the process's own time in them
  std::vector<double> phaseSeconds;       // the video test's eight phases; empty for the others
  // Shares of all the cores' time from the first repetition's start to the last one's end, since
  // version 4; empty where the host did not say.
  std::optional<double> otherProcessorShare{};  // what other programs took
  std::optional<double> stealShare{};           // what the hypervisor took
  // Each repetition on the monotonic clock and in processor time, in the order they ran, since
  // version 5; empty before.
  std::vector<double> repetitionWallSeconds{};
  std::vector<double> repetitionProcessorSeconds{};

  bool operator==(const ReportedSamples&) const = default;
};

// One test's figures over the runs; the times and repetitions are the last run's.
struct ReportedTest {
  double score = 0.0;           // the median of the runs' values
  Statistics statistics;        // version 1 has none: no values
  double elapsedSeconds = 0.0;  // by the run's clock
  double tickClockSeconds = 0.0;
  double preciseSeconds = 0.0;
  int repetitions = 1;
  std::string clock;
  std::optional<MedianInterval> interval;  // with two runs or more, since version 3
  std::vector<std::string> warnings;       // since version 3
  std::vector<ReportedSamples> samples;    // one per run, since version 3

  bool operator==(const ReportedTest&) const = default;
};

// Everything a report holds, as written and as read back.
struct Report {
  int formatVersion = kReportFormatVersion;
  std::string programVersion;
  std::string runMode;                          // kFullRunModeKey, or a workload's reportKey
  std::string clock;                            // "precise" or "ticks"
  std::optional<double> preciseMinimumSeconds;  // only with the precise clock
  int runs = 1;
  std::string dateTime;  // ISO 8601, local time with its offset
  // The instant dateTime names, as read from the clock or from the text; none when the text names
  // no instant (a hand-made report's).
  std::optional<std::int64_t> utcSeconds;
  std::array<std::optional<ReportedTest>, kWorkloadCount> tests;  // by workload
  std::optional<double> overall;                     // full runs: the median of the runs
  std::optional<Statistics> overallStatistics;       // full runs since version 2
  std::optional<MedianInterval> overallInterval;     // full runs of two runs or more, version 3
  std::optional<std::string> advice;                 // full runs
  std::string measured;  // what the figures were measured with, in one line
  HostFacts host;
  std::string buildType;
  std::string compiler;
  std::optional<std::string> sourceRevision;  // version 3 on; empty when the build did not know it
  std::optional<MachineState> machineAtStart;  // version 3 on
  std::optional<MachineState> machineAtEnd;
  std::vector<std::string> warnings;  // about the machine; each test's are with the test
  std::vector<std::string> overallWarnings;  // full runs: what speaks against the overall score
  // Automatic runs: whether every score's interval came within the target before the time ran out.
  std::optional<bool> targetMet;

  std::optional<ReportedTest>& test(Workload workload) { return tests[indexOf(workload)]; }
  const std::optional<ReportedTest>& test(Workload workload) const {
    return tests[indexOf(workload)];
  }
  bool operator==(const Report&) const = default;
};

}  // namespace keldoran
