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

// Every score a run gives: the three tests' in the order of a full run, then the overall. Records
// of every score are indexed by it; the workloads' names stand for the first three.
enum class ScoreKind { Processor, Video, Disk, Overall };

inline constexpr std::size_t kScoreKindCount = kWorkloadCount + 1;

inline constexpr std::array<ScoreKind, kScoreKindCount> kScoreKinds{
    ScoreKind::Processor, ScoreKind::Video, ScoreKind::Disk, ScoreKind::Overall};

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

constexpr std::size_t indexOf(ScoreKind kind) {
  return static_cast<std::size_t>(kind);
}

// The score of a workload's test; a test's score stands at its workload's place.
constexpr ScoreKind scoreKindOf(Workload workload) {
  return static_cast<ScoreKind>(indexOf(workload));
}
static_assert(indexOf(ScoreKind::Disk) == indexOf(Workload::Disk));

// The workload whose test gives the score; none for the overall.
constexpr std::optional<Workload> workloadOf(ScoreKind kind) {
  if (kind == ScoreKind::Overall) return std::nullopt;
  return static_cast<Workload>(indexOf(kind));
}

// A score's key in reports, compare's forms and the history's columns: "cpu", "overall".
constexpr std::string_view scoreKeyOf(ScoreKind kind) {
  const auto workload = workloadOf(kind);
  return workload ? namesOf(*workload).reportKey : kOverallReportKey;
}

// A score's name for people: "CPU", "Overall".
constexpr std::string_view scoreNameOf(ScoreKind kind) {
  return scoreNameOf(workloadOf(kind));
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
