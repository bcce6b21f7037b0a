/*
 * Turns a Report into the JSON document a report file holds, and into the one-line text that names
 * it in the history. Small helpers each build one part: figures, statistics, intervals, sample
 * runs, machine states and tests; reportJson assembles them into the current format. reportText
 * and reportFileText print that document indented. compactReportText starts from the same
 * document, relabels an older report's version and strips the sample keys that version lacked, so
 * its one-line text matches what that version's program wrote.
 */
#include "report/ReportWriter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace keldoran {
namespace {

using nlohmann::json;

// A whole number stays an integer in the text; a median between two runs keeps its half.
json figure(double value) {
  // The 1e15 bound keeps the cast within long long's range, and infinity fails it. NaN fails the
  // equality test and stays a double. For example, 12.0 is written as 12, while 12.5 keeps its
  // half.
  if (value == std::floor(value) && std::fabs(value) < 1e15) return static_cast<long long>(value);
  return value;
}

// The coefficient of variation is passed through unchanged, not through figure, so it keeps its
// floating form even when it is whole.
json statisticsEntry(const Statistics& statistics) {
  json values = json::array();
  for (const double value : statistics.values) values.push_back(figure(value));
  return {
      {"values", values},
      {"median", figure(statistics.median)},
      {"minimum", figure(statistics.minimum)},
      {"maximum", figure(statistics.maximum)},
      {"coefficientOfVariation", statistics.coefficientOfVariation},
  };
}

json intervalEntry(const MedianInterval& interval) {
  return {{"lower", figure(interval.lower)},
          {"upper", figure(interval.upper)},
          {"coverage", interval.coverage},
          {"halfWidthFraction", interval.halfWidthFraction()}};
}

// Unlike figure, this writes each value as a double, so a whole 2.0 keeps its floating form in the
// text.
json listOf(const std::vector<double>& values) {
  json list = json::array();
  for (const double value : values) list.push_back(value);
  return list;
}

// A value the host did not offer is written as null, never left out or guessed.
template <typename Value>
json orNull(const std::optional<Value>& value) {
  // Any Value used here must convert to json; an empty optional becomes an explicit null, so the
  // key is always present.
  return value ? json(*value) : json(nullptr);
}

json samplesEntry(const ReportedSamples& samples) {
  json entry = {{"repetitionSeconds", listOf(samples.repetitionSeconds)},
                {"wallSeconds", samples.wallSeconds},
                {"processorSeconds", samples.processorSeconds},
                {"otherProcessorShare", orNull(samples.otherProcessorShare)},
                {"stealShare", orNull(samples.stealShare)},
                {"repetitionWallSeconds", listOf(samples.repetitionWallSeconds)},
                {"repetitionProcessorSeconds", listOf(samples.repetitionProcessorSeconds)}};
  // Unlike the optional shares above, phaseSeconds is left out entirely when there are no phases,
  // rather than written as null.
  if (!samples.phaseSeconds.empty()) entry["phaseSeconds"] = listOf(samples.phaseSeconds);
  return entry;
}

json machineEntry(const MachineState& state) {
  return {{"dateTimeUtc", state.dateTimeUtc},
          {"loadAverage1Minute", orNull(state.loadAverage1Minute)},
          {"loadAverage5Minutes", orNull(state.loadAverage5Minutes)},
          {"loadAverage15Minutes", orNull(state.loadAverage15Minutes)},
          {"currentFrequencyKilohertz", orNull(state.currentFrequencyKilohertz)},
          {"maximumFrequencyKilohertz", orNull(state.maximumFrequencyKilohertz)},
          {"frequencyGovernor", orNull(state.frequencyGovernor)},
          {"boostEnabled", orNull(state.boostEnabled)},
          {"memoryTotalKibibytes", orNull(state.memoryTotalKibibytes)},
          {"memoryAvailableKibibytes", orNull(state.memoryAvailableKibibytes)},
          {"underHypervisor", orNull(state.underHypervisor)},
          {"onBattery", orNull(state.onBattery)}};
}

// The statistics keys sit at the top level of the test's object, beside score, clock and the other
// fields added below, not in a nested object.
json testEntry(const ReportedTest& test) {
  json entry = statisticsEntry(test.statistics);
  entry["score"] = figure(test.score);
  entry["elapsedSeconds"] = test.elapsedSeconds;
  entry["tickClockSeconds"] = test.tickClockSeconds;
  entry["preciseSeconds"] = test.preciseSeconds;
  entry["repetitions"] = test.repetitions;
  entry["clock"] = test.clock;
  entry["interval"] = test.interval ? intervalEntry(*test.interval) : json(nullptr);
  entry["warnings"] = test.warnings;
  json samples = json::array();
  for (const ReportedSamples& run : test.samples) samples.push_back(samplesEntry(run));
  entry["samples"] = samples;
  return entry;
}

}  // namespace

// A workload with no test in the report gets no key. nlohmann::json objects keep their keys
// sorted, so the printed order of tests and fields does not follow kWorkloads.
json reportJson(const Report& report) {
  json tests = json::object();
  for (const Workload workload : kWorkloads) {
    if (const auto& test = report.test(workload))
      tests[std::string(reportKeyOf(workload))] = testEntry(*test);
  }
  const HostFacts& host = report.host;
  json terminal = nullptr;
  // The terminal is written only when both sizes are known; one size alone gives null.
  if (host.terminalColumns && host.terminalRows)
    terminal = {{"columns", *host.terminalColumns}, {"rows", *host.terminalRows}};
  json document = {
      {"formatVersion", kReportFormatVersion},
      {"program", "keldoran"},
      {"programVersion", report.programVersion},
      {"runMode", report.runMode},
      {"clock", report.clock},
      {"runs", report.runs},
      {"dateTime", report.dateTime},
      {"tests", tests},
      {"measured", report.measured},
      {"host",
       {{"processorModel", host.processorModel},
        {"coreCount", host.coreCount},
        {"operatingSystem", host.operatingSystem},
        {"kernel", host.kernel},
        {"display", host.display},
        {"displayDetail", host.displayDetail},
        {"displayPath", host.displayPath},
        {"terminal", terminal},
        {"driveFileSystem", host.driveFileSystem},
        {"driveDevice", host.driveDevice}}},
      {"build", {{"type", report.buildType}, {"compiler", report.compiler}}},
  };
  // repetitionTime is written only together with preciseMinimumSeconds; without it neither key
  // appears.
  if (report.preciseMinimumSeconds) {
    document["preciseMinimumSeconds"] = *report.preciseMinimumSeconds;
    document["repetitionTime"] = "fastest";
  }
  if (report.overall) document[std::string(kOverallReportKey)] = figure(*report.overall);
  if (report.overallStatistics)
    document["overallStatistics"] = statisticsEntry(*report.overallStatistics);
  if (report.advice) document["advice"] = *report.advice;
  if (report.overallInterval) document["overallInterval"] = intervalEntry(*report.overallInterval);
  // overallWarnings goes with the overall score, even when the list is empty; with no overall
  // score the key is absent.
  if (report.overall) document["overallWarnings"] = report.overallWarnings;
  document["sourceRevision"] = orNull(report.sourceRevision);
  document["machineAtStart"] =
      report.machineAtStart ? machineEntry(*report.machineAtStart) : json(nullptr);
  document["machineAtEnd"] = report.machineAtEnd ? machineEntry(*report.machineAtEnd) : json(nullptr);
  document["warnings"] = report.warnings;
  // targetMet is left out when unset, while sourceRevision and the machine states above are
  // written as null.
  if (report.targetMet) document["targetMet"] = *report.targetMet;
  return document;
}

std::string reportText(const nlohmann::json& document) {
  // Two-space indentation, with a newline ending the file.
  return document.dump(2) + '\n';
}

std::string reportFileText(const Report& report) {
  return reportText(reportJson(report));
}

std::string compactReportText(const Report& report) {
  json document = reportJson(report);
  // An older report has nothing of the versions after it: its text stays the one its program
  // wrote of it.
  if (report.formatVersion < kReportFormatVersion)
    document["formatVersion"] = std::max(report.formatVersion, kProcessorSharesSinceVersion - 1);
  // Erasing a key a run does not hold does nothing, so these removals need no check first.
  for (auto& test : document["tests"]) {
    for (auto& run : test["samples"]) {
      // Both sets of removals apply to a report older than both thresholds; a current report keeps
      // every key.
      if (report.formatVersion < kBothClocksSinceVersion) {
        run.erase("repetitionWallSeconds");
        run.erase("repetitionProcessorSeconds");
      }
      if (report.formatVersion < kProcessorSharesSinceVersion) {
        run.erase("otherProcessorShare");
        run.erase("stealShare");
      }
    }
  }
  // No indentation, so the whole document is one line.
  return document.dump();
}

}  // namespace keldoran
