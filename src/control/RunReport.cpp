#include "control/RunReport.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/Statistics.h"
#include "results/AdviceSelector.h"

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

// A whole number stays an integer in the text; a median between two runs keeps its half.
nlohmann::json figure(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) return static_cast<long long>(value);
  return value;
}

nlohmann::json statisticsEntry(const Statistics& statistics) {
  nlohmann::json values = nlohmann::json::array();
  for (const double value : statistics.values) values.push_back(figure(value));
  return {
      {"values", values},
      {"median", figure(statistics.median)},
      {"minimum", figure(statistics.minimum)},
      {"maximum", figure(statistics.maximum)},
      {"coefficientOfVariation", statistics.coefficientOfVariation},
  };
}

using TestSlot = std::optional<TestResult> RunRecord::*;

std::optional<nlohmann::json> testEntry(const ProgramRecord& record, TestSlot slot,
                                        ClockKind clock) {
  std::vector<double> scores;
  for (const RunRecord& run : record.runs) {
    if (!(run.*slot)) return std::nullopt;
    scores.push_back((run.*slot)->score);
  }
  if (scores.empty()) return std::nullopt;
  const Statistics statistics = statisticsOf(scores);
  const TestTiming& last = (record.runs.back().*slot)->timing;
  const double tickSeconds = decimalOf(last.tickSeconds);
  nlohmann::json entry = statisticsEntry(statistics);
  entry["score"] = figure(statistics.median);
  entry["elapsedSeconds"] = clock == ClockKind::Precise ? last.preciseSeconds : tickSeconds;
  entry["tickClockSeconds"] = tickSeconds;
  entry["preciseSeconds"] = last.preciseSeconds;
  entry["repetitions"] = last.repetitions;
  entry["clock"] = nameOf(clock);
  return entry;
}

}  // namespace

std::string measuredText(const ReportContext& context) {
  std::string text = context.clockKind == ClockKind::Precise ? "precise clock" : "tick clock";
  if (context.clockKind == ClockKind::Precise) {
    char minimum[32];
    std::snprintf(minimum, sizeof minimum, "%g", context.preciseMinimumSeconds);
    text += std::string(" (fastest repetition, at least ") + minimum + " s)";
  }
  text += "; display " + context.displayBackEnd;
  if (!context.displayDetail.empty()) text += " (" + context.displayDetail + ")";
  if (!context.displayPath.empty()) text += ", " + context.displayPath;
  text += "; drive " + (context.driveFileSystem.empty() ? "?" : context.driveFileSystem);
  if (!context.driveDevice.empty()) text += " on " + context.driveDevice;
  text += "; " + context.buildType + " build, " + context.compiler;
  text += "; " + (context.processorModel.empty() ? "unknown processor" : context.processorModel) +
          ", " + std::to_string(context.coreCount) + " cores; " + context.kernel;
  return text;
}

nlohmann::json runReport(const ProgramRecord& record, const ReportContext& context) {
  nlohmann::json tests = nlohmann::json::object();
  const std::pair<const char*, TestSlot> slots[] = {
      {"cpu", &RunRecord::cpu}, {"video", &RunRecord::video}, {"disk", &RunRecord::disk}};
  for (const auto& [name, slot] : slots) {
    if (auto entry = testEntry(record, slot, context.clockKind)) tests[name] = std::move(*entry);
  }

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
      {"runs", record.runs.size()},
      {"dateTime", context.localDateTime},
      {"tests", tests},
      {"measured", measuredText(context)},
      {"host",
       {{"processorModel", context.processorModel},
        {"coreCount", context.coreCount},
        {"operatingSystem", context.operatingSystem},
        {"kernel", context.kernel},
        {"display", context.displayBackEnd},
        {"displayDetail", context.displayDetail},
        {"displayPath", context.displayPath},
        {"terminal", terminal},
        {"driveFileSystem", context.driveFileSystem},
        {"driveDevice", context.driveDevice}}},
      {"build", {{"type", context.buildType}, {"compiler", context.compiler}}},
  };
  if (context.clockKind == ClockKind::Precise) {
    report["preciseMinimumSeconds"] = context.preciseMinimumSeconds;
    report["repetitionTime"] = "fastest";
  }
  if (record.runMode == RunMode::Full && !record.runs.empty()) {
    std::vector<double> overall;
    for (const RunRecord& run : record.runs) overall.push_back(run.overall.value_or(0.0f));
    const Statistics statistics = statisticsOf(overall);
    report["overall"] = figure(statistics.median);
    report["overallStatistics"] = statisticsEntry(statistics);
    const Scores last = record.runs.back().scores();
    report["advice"] = AdviceSelector(last.cpu, last.video, last.disk);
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
