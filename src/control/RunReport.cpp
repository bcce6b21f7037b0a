/*
 * Builds the Report of a completed benchmark run from the program's record and the run's
 * circumstances, then renders it as JSON or writes it to a file. reportOf fills one ReportedTest
 * per workload and then lays each score's interval and warnings over them through addFigures.
 * After that it adds the machine warnings, the measured line and, for a full run only, the overall
 * score's statistics. runReport passes that report to reportJson, and writeReport writes
 * reportFileText through writeWholeFile.
 */
#include "control/RunReport.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "base/WholeFile.h"
#include "control/RunFigures.h"
#include "figures/ShortestDecimal.h"
#include "figures/Statistics.h"
#include "report/ReportWriter.h"
#include "report/UtcInstant.h"

namespace keldoran {
namespace {

// A test enters the report only when every run has it. Its score is the median of the runs'
// scores, while the timing, the repetitions and the clock's seconds come from the last run alone.
std::optional<ReportedTest> reportedTest(const ProgramRecord& record, Workload workload,
                                         ClockKind clock) {
  std::vector<double> scores;
  for (const RunRecord& run : record.runs) {
    if (!run.test(workload)) return std::nullopt;
    scores.push_back(run.test(workload)->score);
  }
  // With no runs there are no scores, and this check also keeps back() on the next line from
  // reading an empty vector.
  if (scores.empty()) return std::nullopt;
  const TestTiming& last = record.runs.back().test(workload)->timing;
  ReportedTest test;
  test.statistics = statisticsOf(scores);
  test.score = test.statistics.median;
  test.tickClockSeconds = shortestDecimalOf(last.tickSeconds);
  test.preciseSeconds = last.preciseSeconds;
  // A clock that repeats the work reports its own seconds; the tick clock reports the tick seconds
  // in their shortest decimal form.
  test.elapsedSeconds = repeatsWork(clock) ? last.secondsOn(clock) : test.tickClockSeconds;
  test.repetitions = last.repetitions;
  test.clock = std::string(nameOf(clock));
  // One sample row per run, in run order. This pass needs no check, because the first pass already
  // returned if any run lacked the test.
  for (const RunRecord& run : record.runs) {
    const TestSamples& samples = run.test(workload)->samples;
    test.samples.push_back({samples.repetitionSeconds, samples.wallSeconds,
                            samples.processorSeconds, samples.phaseSeconds,
                            samples.otherProcessorShare, samples.stealShare,
                            samples.repetitionWallSeconds, samples.repetitionProcessorSeconds});
  }
  return test;
}

std::vector<std::string> machineWarningsOf(const RunCircumstances& circumstances) {
  // The warnings compare the machine at start with the machine at end, so both states are needed;
  // with either one missing there are none.
  if (!circumstances.machineAtStart || !circumstances.machineAtEnd) return {};
  return machineWarnings(*circumstances.machineAtStart, *circumstances.machineAtEnd);
}

// What was measured, in one plain line: clock, display path, drive, build and machine.
std::string measuredText(const MeasurementRule& measurement,
                         const RunCircumstances& circumstances) {
  std::string text = measurement.clock == ClockKind::Ticks
                         ? std::string("tick clock")
                         : std::string(nameOf(measurement.clock)) + " clock";
  if (repeatsWork(measurement.clock)) {
    char minimum[32];
    // %g drops trailing zeros, so 0.5 prints as 0.5 and 1 prints as 1.
    std::snprintf(minimum, sizeof minimum, "%g", measurement.minimumSeconds);
    text += std::string(" (fastest repetition, at least ") + minimum + " s)";
  }
  const HostFacts& host = circumstances.host;
  text += "; display " + host.display;
  if (!host.displayDetail.empty()) text += " (" + host.displayDetail + ")";
  if (!host.displayPath.empty()) text += ", " + host.displayPath;
  text += "; drive " + (host.driveFileSystem.empty() ? "?" : host.driveFileSystem);
  if (!host.driveDevice.empty()) text += " on " + host.driveDevice;
  text += "; " + circumstances.buildType + " build, " + circumstances.compiler;
  text += "; " + (host.processorModel.empty() ? "unknown processor" : host.processorModel) + ", " +
          std::to_string(host.coreCount) + " cores; " + host.kernel;
  return text;
}

// Each score's interval and warnings, judged once over the runs.
void addFigures(Report& report, const ProgramRecord& record) {
  for (const ScoreFigure& figure : scoreFiguresOf(record, record.measurement.clock)) {
    // A figure with no workload belongs to the overall score; a figure for a test the report does
    // not hold is dropped.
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
}

}  // namespace

std::string reportDateTimeOf(std::chrono::system_clock::time_point instant) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(instant);
  std::tm local{};
  // tm_gmtoff is the local offset from UTC in seconds, for example 3600 for one hour east, and
  // dateTimeTextOf writes it beside the local time.
  localtime_r(&seconds, &local);
  return dateTimeTextOf(seconds, static_cast<int>(local.tm_gmtoff));
}

Report reportOf(const ProgramRecord& record, const RunCircumstances& circumstances) {
  const MeasurementRule& measurement = record.measurement;
  Report report;
  report.programVersion = circumstances.programVersion;
  report.runMode = record.runMode ? std::string(reportKeyOf(*record.runMode)) : "none";
  report.clock = std::string(nameOf(measurement.clock));
  report.runs = static_cast<int>(record.runs.size());
  report.dateTime = reportDateTimeOf(circumstances.finishedAt);
  report.utcSeconds = std::chrono::system_clock::to_time_t(circumstances.finishedAt);
  for (const Workload workload : kWorkloads)
    report.test(workload) = reportedTest(record, workload, measurement.clock);
  // This must follow the loop above, because addFigures only fills tests that already exist.
  addFigures(report, record);
  report.sourceRevision = circumstances.sourceRevision;
  report.machineAtStart = circumstances.machineAtStart;
  report.machineAtEnd = circumstances.machineAtEnd;
  report.warnings = machineWarningsOf(circumstances);
  report.targetMet = record.targetMet;
  report.measured = measuredText(measurement, circumstances);
  report.host = circumstances.host;
  report.buildType = circumstances.buildType;
  report.compiler = circumstances.compiler;
  if (repeatsWork(measurement.clock)) report.preciseMinimumSeconds = measurement.minimumSeconds;
  // Only a full run with at least one run gets an overall median and advice; every other case
  // leaves both unset.
  if (record.runMode == RunMode::Full && !record.runs.empty()) {
    std::vector<double> overall;
    for (const RunRecord& run : record.runs) overall.push_back(run.overall.value_or(0.0f));
    report.overallStatistics = statisticsOf(overall);
    report.overall = report.overallStatistics->median;
    report.advice = record.advice;
  }
  return report;
}

nlohmann::json runReport(const ProgramRecord& record, const RunCircumstances& circumstances) {
  return reportJson(reportOf(record, circumstances));
}

std::optional<std::string> writeReport(const Report& report, const std::filesystem::path& path) {
  // writeWholeFile yields a reason only when writing fails, and that reason is returned with the
  // path put in front of it.
  if (const auto reason = writeWholeFile(path, reportFileText(report)))
    return "cannot write the report to " + path.string() + ": " + *reason;
  return std::nullopt;
}

}  // namespace keldoran
