#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bench/MeasurementRule.h"
#include "console/host/system/HostDescription.h"
#include "control/ProgramRecord.h"
#include "report/Report.h"

namespace keldoran {

// What the report says about where, when and how the run was measured, gathered by main.
struct ReportContext {
  std::string programVersion;
  MeasurementRule measurement;
  std::int64_t utcSeconds = 0;  // the instant the run was finished, as the clock gave it
  int utcOffsetSeconds = 0;     // how far the local time stood east of UTC then
  HostDescription host;
  std::string
      displayBackEnd;  // "headless", "terminal" or "window": what the video test drew through
  std::string displayDetail;  // the terminal's TERM, or the window's video driver
  std::string displayPath;    // how a terminal showed pixels: "kitty", "sixel", or "" for cells
  std::optional<int> terminalColumns;
  std::optional<int> terminalRows;
  std::string buildType;
  std::string compiler;
  std::optional<std::string> sourceRevision;  // the build's, when it was built from a checkout
  std::optional<MachineState> machineAtStart;
  std::optional<MachineState> machineAtEnd;
};

// What the machine's state at the start and the end says against the figures, one line each.
std::vector<std::string> machineWarningsOf(const ReportContext& context);

// What the report of a completed benchmark run holds.
Report reportOf(const ProgramRecord& record, const ReportContext& context);

// The machine-readable record of a completed benchmark run.
nlohmann::json runReport(const ProgramRecord& record, const ReportContext& context);

// What was measured, in one plain line: clock, display path, drive, build and machine.
std::string measuredText(const ReportContext& context);

// Writes the report whole (see writeWholeFile); on failure says why.
std::optional<std::string> writeReport(const Report& report, const std::filesystem::path& path);

}  // namespace keldoran
