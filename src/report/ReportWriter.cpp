#include "report/ReportWriter.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace keldoran {
namespace {

using nlohmann::json;

// A whole number stays an integer in the text; a median between two runs keeps its half.
json figure(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) return static_cast<long long>(value);
  return value;
}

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

json testEntry(const ReportedTest& test) {
  json entry = statisticsEntry(test.statistics);
  entry["score"] = figure(test.score);
  entry["elapsedSeconds"] = test.elapsedSeconds;
  entry["tickClockSeconds"] = test.tickClockSeconds;
  entry["preciseSeconds"] = test.preciseSeconds;
  entry["repetitions"] = test.repetitions;
  entry["clock"] = test.clock;
  return entry;
}

}  // namespace

json reportJson(const Report& report) {
  json tests = json::object();
  for (const Workload workload : kWorkloads) {
    if (const auto& test = report.test(workload))
      tests[std::string(reportKeyOf(workload))] = testEntry(*test);
  }
  const ReportedHost& host = report.host;
  json terminal = nullptr;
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
  if (report.preciseMinimumSeconds) {
    document["preciseMinimumSeconds"] = *report.preciseMinimumSeconds;
    document["repetitionTime"] = "fastest";
  }
  if (report.overall) document["overall"] = figure(*report.overall);
  if (report.overallStatistics)
    document["overallStatistics"] = statisticsEntry(*report.overallStatistics);
  if (report.advice) document["advice"] = *report.advice;
  return document;
}

std::string reportText(const nlohmann::json& document) {
  return document.dump(2) + '\n';
}

std::string reportFileText(const Report& report) {
  return reportText(reportJson(report));
}

std::string compactReportText(const Report& report) {
  return reportJson(report).dump();
}

}  // namespace keldoran
