#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/RunMode.h"

namespace keldoran {

// One timed test of the benchmark, in the order of a full run.
enum class Workload { Processor, Video, Disk };

// Every name a workload goes by; one row each, so a new workload or a new name is one place.
struct WorkloadNames {
  Workload workload = Workload::Processor;
  RunMode aloneMode = RunMode::CpuOnly;  // the run of this test alone
  std::string_view optionWord;           // selects the run alone: "CPU"
  std::string_view reportKey;     // under "tests", as the run mode alone, in the comparison's CSV
  std::string_view shortName;     // the score's name: progress lines, warnings, compare, history
  std::string_view chartLabel;    // the chart's score row and a full run's summary line
  std::string_view scoreLabel;    // the single-test score screen
  std::string_view summaryLabel;  // the summary line of the run alone
};

inline constexpr std::array<WorkloadNames, 3> kWorkloadNames{{
    {Workload::Processor, RunMode::CpuOnly, "CPU", "cpu", "CPU",
     "Processor  Speed:", "*** CPU Score:", "CPU Score:"},
    {Workload::Video, RunMode::VideoOnly, "VIDEO", "video", "Video",
     "Video Card Speed:", "*** Video Card Score:", "Video Card Score:"},
    {Workload::Disk, RunMode::DiskOnly, "HDISK", "disk", "Disk",
     "Hard Disk  Speed:", "*** Hard Disk Drive Score:", "Hard Disk Drive Score:"},
}};

inline constexpr std::size_t kWorkloadCount = kWorkloadNames.size();

// A full run's overall score, named where the workloads go by their shortName and reportKey.
inline constexpr std::string_view kOverallName = "Overall";
inline constexpr std::string_view kOverallReportKey = "overall";

// The workloads in the order of a full run.
inline constexpr std::array<Workload, kWorkloadCount> kWorkloads = [] {
  std::array<Workload, kWorkloadCount> workloads{};
  for (std::size_t i = 0; i < kWorkloadCount; ++i) workloads[i] = kWorkloadNames[i].workload;
  return workloads;
}();

constexpr std::size_t indexOf(Workload workload) {
  return static_cast<std::size_t>(workload);
}

// Records indexed by workload rely on each row standing at its enumerator's place.
static_assert([] {
  for (std::size_t i = 0; i < kWorkloadCount; ++i)
    if (indexOf(kWorkloadNames[i].workload) != i) return false;
  return true;
}());

constexpr const WorkloadNames& namesOf(Workload workload) {
  return kWorkloadNames[indexOf(workload)];
}

// How the progress lines, the summary's warnings, compare and the history name a score ("CPU",
// "Video", "Disk"); none: the overall score. Every name is a literal, so its data ends in a NUL.
constexpr std::string_view scoreNameOf(std::optional<Workload> workload) {
  return workload ? namesOf(*workload).shortName : kOverallName;
}

// The one workload a run mode runs alone; none for a full run.
constexpr std::optional<Workload> aloneWorkloadOf(RunMode mode) {
  for (const WorkloadNames& names : kWorkloadNames)
    if (names.aloneMode == mode) return names.workload;
  return std::nullopt;
}

constexpr bool runsWorkload(RunMode mode, Workload workload) {
  return mode == RunMode::Full || namesOf(workload).aloneMode == mode;
}

}  // namespace keldoran
