#include "control/RunReport.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/WholeFile.h"
#include "control/RunFigures.h"
#include "figures/ShortestDecimal.h"
#include "figures/Statistics.h"
#include "report/ReportWriter.h"
#include "report/UtcInstant.h"
#include "results/AdviceSelector.h"

namespace keldoran {
namespace {

std::optional<ReportedTest> reportedTest(const ProgramRecord& record, Workload workload,
                                         ClockKind clock) {
  std::vector<double> scores;
  for (const RunRecord& run : record.runs) {
    if (!run.test(workload)) return std::nullopt;
    scores.push_back(run.test(workload)->score);
  }
  if (scores.empty()) return std::nullopt;
  const TestTiming& last = record.runs.back().test(workload)->timing;
  ReportedTest test;
  test.statistics = statisticsOf(scores);
  test.score = test.statistics.median;
  test.tickClockSeconds = shortestDecimalOf(last.tickSeconds);
  test.preciseSeconds = last.preciseSeconds;
  test.elapsedSeconds = clock == ClockKind::Precise ? last.preciseSeconds : test.tickClockSeconds;
  test.repetitions = last.repetitions;
  test.clock = std::string(nameOf(clock));
  for (const RunRecord& run : record.runs) {
    const TestSamples& samples = run.test(workload)->samples;
    test.samples.push_back({samples.repetitionSeconds, samples.wallSeconds,
                            samples.processorSeconds, samples.phaseSeconds});
  }
  return test;
}

}  // namespace

std::vector<std::string> machineWarningsOf(const ReportContext& context) {
  if (!context.machineAtStart || !context.machineAtEnd) return {};
  return machineWarnings(*context.machineAtStart, *context.machineAtEnd, context.host.coreCount);
}

std::string measuredText(const ReportContext& context) {
  const MeasurementRule& measurement = context.measurement;
  std::string text = measurement.clock == ClockKind::Precise ? "precise clock" : "tick clock";
  if (measurement.clock == ClockKind::Precise) {
    char minimum[32];
    std::snprintf(minimum, sizeof minimum, "%g", measurement.minimumSeconds);
    text += std::string(" (fastest repetition, at least ") + minimum + " s)";
  }
  text += "; display " + context.displayBackEnd;
  if (!context.displayDetail.empty()) text += " (" + context.displayDetail + ")";
  if (!context.displayPath.empty()) text += ", " + context.displayPath;
  const HostDescription& host = context.host;
  text += "; drive " + (host.driveFileSystem.empty() ? "?" : host.driveFileSystem);
  if (!host.driveDevice.empty()) text += " on " + host.driveDevice;
  text += "; " + context.buildType + " build, " + context.compiler;
  text += "; " + (host.processorModel.empty() ? "unknown processor" : host.processorModel) + ", " +
          std::to_string(host.coreCount) + " cores; " + host.kernel;
  return text;
}

Report reportOf(const ProgramRecord& record, const ReportContext& context) {
  Report report;
  report.programVersion = context.programVersion;
  report.runMode = record.runMode ? std::string(reportKeyOf(*record.runMode)) : "none";
  report.clock = std::string(nameOf(context.measurement.clock));
  report.runs = static_cast<int>(record.runs.size());
  report.dateTime = dateTimeTextOf(context.utcSeconds, context.utcOffsetSeconds);
  report.utcSeconds = context.utcSeconds;
  for (const Workload workload : kWorkloads)
    report.test(workload) = reportedTest(record, workload, context.measurement.clock);
  for (const ScoreFigure& figure : scoreFiguresOf(record, context.measurement.clock)) {
    if (!figure.workload) {
      report.overallInterval = figure.interval;
      report.overallWarnings = figure.warnings;
      continue;
    }
    std::optional<ReportedTest>& test = report.test(*figure.workload);
    if (!test) continue;
    test->interval = figure.interval;
    test->warnings = figure.warnings;
  }
  report.sourceRevision = context.sourceRevision;
  report.machineAtStart = context.machineAtStart;
  report.machineAtEnd = context.machineAtEnd;
  report.warnings = machineWarningsOf(context);
  report.targetMet = record.targetMet;
  report.measured = measuredText(context);
  const HostDescription& host = context.host;
  report.host = {
      host.processorModel,    host.coreCount,        host.operatingSystem,    host.kernel,
      context.displayBackEnd, context.displayDetail, context.terminalColumns, context.terminalRows,
      host.driveFileSystem,   host.driveDevice,      context.displayPath};
  report.buildType = context.buildType;
  report.compiler = context.compiler;
  if (context.measurement.clock == ClockKind::Precise)
    report.preciseMinimumSeconds = context.measurement.minimumSeconds;
  if (record.runMode == RunMode::Full && !record.runs.empty()) {
    std::vector<double> overall;
    for (const RunRecord& run : record.runs) overall.push_back(run.overall.value_or(0.0f));
    report.overallStatistics = statisticsOf(overall);
    report.overall = report.overallStatistics->median;
    const Scores last = record.runs.back().scores();
    report.advice = adviceFor(last.cpu, last.video, last.disk);
  }
  return report;
}

nlohmann::json runReport(const ProgramRecord& record, const ReportContext& context) {
  return reportJson(reportOf(record, context));
}

std::optional<std::string> writeReport(const Report& report, const std::filesystem::path& path) {
  if (const auto reason = writeWholeFile(path, reportFileText(report)))
    return "cannot write the report to " + path.string() + ": " + *reason;
  return std::nullopt;
}

}  // namespace keldoran
