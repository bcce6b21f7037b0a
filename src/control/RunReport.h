#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "control/Program.h"

namespace keldoran {

// What the report says about where and when the run happened, gathered by main from the host.
struct ReportContext {
  std::string programVersion;
  ClockKind clockKind = ClockKind::Ticks;
  std::string localDateTime;  // ISO 8601, local time
  std::string processorModel;
  unsigned coreCount = 0;
  std::string operatingSystem;
  std::string kernel;
  std::string displayBackEnd;
  std::optional<int> terminalColumns;
  std::optional<int> terminalRows;
  std::string driveFileSystem;
};

inline constexpr int kReportFormatVersion = 1;

// The machine-readable record of a completed benchmark run.
nlohmann::json runReport(const ProgramRecord& record, const ReportContext& context);

// Writes the report through a temporary file and a rename; on failure says why.
std::optional<std::string> writeReport(const nlohmann::json& report,
                                       const std::filesystem::path& path);

}  // namespace keldoran
