#include "control/RunReport.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/Statistics.h"
#include "control/RunFigures.h"
#include "report/ReportWriter.h"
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

using TestSlot = std::optional<TestResult> RunRecord::*;

std::optional<ReportedTest> reportedTest(const ProgramRecord& record, TestSlot slot,
                                         ClockKind clock) {
  std::vector<double> scores;
  for (const RunRecord& run : record.runs) {
    if (!(run.*slot)) return std::nullopt;
    scores.push_back((run.*slot)->score);
  }
  if (scores.empty()) return std::nullopt;
  const TestTiming& last = (record.runs.back().*slot)->timing;
  ReportedTest test;
  test.statistics = statisticsOf(scores);
  test.score = test.statistics.median;
  test.tickClockSeconds = decimalOf(last.tickSeconds);
  test.preciseSeconds = last.preciseSeconds;
  test.elapsedSeconds = clock == ClockKind::Precise ? last.preciseSeconds : test.tickClockSeconds;
  test.repetitions = last.repetitions;
  test.clock = nameOf(clock);
  for (const RunRecord& run : record.runs) {
    const TestSamples& samples = (run.*slot)->samples;
    test.samples.push_back({samples.repetitionSeconds, samples.wallSeconds,
                            samples.processorSeconds, samples.phaseSeconds});
  }
  return test;
}

}  // namespace

std::vector<std::string> machineWarningsOf(const ReportContext& context) {
  if (!context.machineAtStart || !context.machineAtEnd) return {};
  return machineWarnings(*context.machineAtStart, *context.machineAtEnd, context.coreCount);
}

std::string measuredText(const ReportContext& context) {
  std::string text = context.clockKind == ClockKind::Precise ? "precise clock" : "tick clock";
  if (context.clockKind == ClockKind::Precise) {
    char minimum[32];
    std::snprintf(minimum, sizeof minimum, "%g", context.preciseMinimumSeconds);
    text += std::string(" (fastest repetition, at least ") + minimum + " s)";
  }
  text += "; display " + context.displayBackEnd;
  if (!context.displayDetail.empty()) text += " (" + context.displayDetail + ")";
  text += "; drive " + (context.driveFileSystem.empty() ? "?" : context.driveFileSystem);
  if (!context.driveDevice.empty()) text += " on " + context.driveDevice;
  text += "; " + context.buildType + " build, " + context.compiler;
  text += "; " + (context.processorModel.empty() ? "unknown processor" : context.processorModel) +
          ", " + std::to_string(context.coreCount) + " cores; " + context.kernel;
  return text;
}

Report reportOf(const ProgramRecord& record, const ReportContext& context) {
  Report report;
  report.programVersion = context.programVersion;
  report.runMode = record.runMode ? nameOf(*record.runMode) : "none";
  report.clock = nameOf(context.clockKind);
  report.runs = static_cast<int>(record.runs.size());
  report.dateTime = context.localDateTime;
  const std::pair<ReportedTestKind, TestSlot> slots[] = {
      {ReportedTestKind::Cpu, &RunRecord::cpu},
      {ReportedTestKind::Video, &RunRecord::video},
      {ReportedTestKind::Disk, &RunRecord::disk}};
  for (const auto& [kind, slot] : slots)
    report.test(kind) = reportedTest(record, slot, context.clockKind);
  for (const ScoreFigure& figure : scoreFiguresOf(record, context.clockKind)) {
    if (figure.kind == FigureKind::Overall) {
      report.overallInterval = figure.interval;
      continue;
    }
    std::optional<ReportedTest>& test = report.test(static_cast<ReportedTestKind>(figure.kind));
    if (!test) continue;
    test->interval = figure.interval;
    test->warnings = figure.warnings;
  }
  report.sourceRevision = context.sourceRevision;
  report.machineAtStart = context.machineAtStart;
  report.machineAtEnd = context.machineAtEnd;
  report.warnings = machineWarningsOf(context);
  report.targetMet = context.targetMet;
  report.measured = measuredText(context);
  report.host = {context.processorModel,  context.coreCount,      context.operatingSystem,
                 context.kernel,          context.displayBackEnd, context.displayDetail,
                 context.terminalColumns, context.terminalRows,   context.driveFileSystem,
                 context.driveDevice};
  report.buildType = context.buildType;
  report.compiler = context.compiler;
  if (context.clockKind == ClockKind::Precise)
    report.preciseMinimumSeconds = context.preciseMinimumSeconds;
  if (record.runMode == RunMode::Full && !record.runs.empty()) {
    std::vector<double> overall;
    for (const RunRecord& run : record.runs) overall.push_back(run.overall.value_or(0.0f));
    report.overallStatistics = statisticsOf(overall);
    report.overall = report.overallStatistics->median;
    const Scores last = record.runs.back().scores();
    report.advice = AdviceSelector(last.cpu, last.video, last.disk);
  }
  return report;
}

nlohmann::json runReport(const ProgramRecord& record, const ReportContext& context) {
  return reportJson(reportOf(record, context));
}

std::optional<std::string> writeReport(const nlohmann::json& report,
                                       const std::filesystem::path& path) {
  const std::filesystem::path temporary =
      path.string() + ".tmp" + std::to_string(static_cast<long>(getpid()));
  const std::string cannotWrite = "cannot write the report to " + path.string() + ": ";
  {
    std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
    if (!output) return cannotWrite + std::strerror(errno);
    output << reportText(report);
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
