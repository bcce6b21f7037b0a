#include "control/RunReport.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "results/AdviceSelector.h"
#include "results/ScoreFormulas.h"

namespace keldoran {
namespace {

const char* nameOf(RunMode mode) {
  switch (mode) {
    case RunMode::Full:
      return "full";
    case RunMode::CpuOnly:
      return "cpu";
    case RunMode::VideoOnly:
      return "video";
    case RunMode::DiskOnly:
      return "disk";
  }
  return "unknown";
}

const char* nameOf(ClockKind clock) {
  return clock == ClockKind::Precise ? "precise" : "ticks";
}

// A single-precision time as the shortest decimal that reads back the same, not its binary tail.
double decimalOf(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::strtod(std::string(text, end).c_str(), nullptr);
}

nlohmann::json testEntry(const TestTiming& timing, float score, ClockKind clock) {
  const double tickSeconds = decimalOf(timing.tickSeconds);
  const double measured = clock == ClockKind::Precise ? timing.preciseSeconds : tickSeconds;
  return {
      {"elapsedSeconds", measured},
      {"tickClockSeconds", tickSeconds},
      {"preciseSeconds", timing.preciseSeconds},
      {"score", static_cast<long long>(score)},
      {"clock", nameOf(clock)},
  };
}

}  // namespace

nlohmann::json runReport(const ProgramRecord& record, const ReportContext& context) {
  nlohmann::json tests = nlohmann::json::object();
  if (record.timings.cpu.ran)
    tests["cpu"] = testEntry(record.timings.cpu, record.scores.cpu, context.clockKind);
  if (record.timings.video.ran)
    tests["video"] = testEntry(record.timings.video, record.scores.video, context.clockKind);
  if (record.timings.disk.ran)
    tests["disk"] = testEntry(record.timings.disk, record.scores.disk, context.clockKind);

  nlohmann::json terminal = nullptr;
  if (context.terminalColumns && context.terminalRows) {
    terminal = {{"columns", *context.terminalColumns}, {"rows", *context.terminalRows}};
  }
  nlohmann::json report = {
      {"formatVersion", kReportFormatVersion},
      {"program", "keldoran"},
      {"programVersion", context.programVersion},
      {"runMode", record.runMode ? nameOf(*record.runMode) : "none"},
      {"clock", nameOf(context.clockKind)},
      {"dateTime", context.localDateTime},
      {"tests", tests},
      {"host",
       {{"processorModel", context.processorModel},
        {"coreCount", context.coreCount},
        {"operatingSystem", context.operatingSystem},
        {"kernel", context.kernel},
        {"display", context.displayBackEnd},
        {"terminal", terminal},
        {"driveFileSystem", context.driveFileSystem}}},
  };
  if (record.runMode == RunMode::Full) {
    report["overall"] = static_cast<long long>(record.scores.overall);
    report["advice"] = AdviceSelector(record.scores.cpu, record.scores.video, record.scores.disk);
  }
  return report;
}

std::optional<std::string> writeReport(const nlohmann::json& report,
                                       const std::filesystem::path& path) {
  const std::filesystem::path temporary =
      path.string() + ".tmp" + std::to_string(static_cast<long>(getpid()));
  const std::string cannotWrite = "cannot write the report to " + path.string() + ": ";
  {
    std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
    if (!output) return cannotWrite + std::strerror(errno);
    output << report.dump(2) << '\n';
    output.flush();
    if (!output) {
      const int error = errno;
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return cannotWrite + std::strerror(error);
    }
  }
  std::error_code renameError;
  std::filesystem::rename(temporary, path, renameError);
  if (renameError) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return cannotWrite + renameError.message();
  }
  return std::nullopt;
}

}  // namespace keldoran
