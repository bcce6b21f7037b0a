#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "base/ExitStatus.h"
#include "base/HostFacts.h"
#include "base/Version.h"
#include "bench/MeasurementRule.h"
#include "control/ProgramRecord.h"
#include "figures/MachineState.h"
#include "report/Report.h"

namespace keldoran {

// What the hosts tell of a run once its screens have ended, gathered by main: how it ended, when,
// and where it was measured. The build's facts are this build's unless a test says otherwise.
struct RunCircumstances {
  ExitStatus status = ExitStatus::Completed;
  std::string screenshotError;                         // empty: every picture was saved
  std::string scratchLeft;  // empty: the disk test left nothing of its own on the drive
  std::string failureReason;  // why the drive refused the step that failed, naming the path
  std::chrono::system_clock::time_point finishedAt{};  // the instant the report is dated by
  HostFacts host;
  std::optional<MachineState> machineAtStart;
  std::optional<MachineState> machineAtEnd;
  std::string programVersion = kProgramVersion;
  std::string buildType = kBuildType;
  std::string compiler = kCompiler;
  std::optional<std::string> sourceRevision;  // the build's, when it was built from a checkout
};

// The run's one value: every figure of a completed benchmark run, worked out once. The summary,
// the report file and the history row all render it.
Report reportOf(const ProgramRecord& record, const RunCircumstances& circumstances);

// The machine-readable record of a completed benchmark run.
nlohmann::json runReport(const ProgramRecord& record, const RunCircumstances& circumstances);

// An instant as the report's dateTime gives it: the local time there, with its offset,
// "2026-12-12T14:16:18+0100".
std::string reportDateTimeOf(std::chrono::system_clock::time_point instant);

// Writes the report whole (see writeWholeFile); on failure says why.
std::optional<std::string> writeReport(const Report& report, const std::filesystem::path& path);

}  // namespace keldoran
