#pragma once

#include <string>

#include "report/Report.h"
#include "report/ReportWriter.h"

namespace keldoran::test {

// A full run of three runs as the program reports it; each test's values are the same three times.
inline Report fullRunReport(double cpu, double video, double disk, double overall) {
  Report report;
  report.programVersion = "4.00";
  report.runMode = "full";
  report.clock = "precise";
  report.preciseMinimumSeconds = 1.0;
  report.runs = 3;
  report.dateTime = "2026-12-13T04:25:55+0000";
  const auto test = [](double score, double coefficientOfVariation) {
    ReportedTest entry;
    entry.score = score;
    entry.statistics = {{score, score, score}, score, score, score, coefficientOfVariation};
    entry.elapsedSeconds = entry.preciseSeconds = 0.007088;
    entry.tickClockSeconds = 0.054925494;
    entry.repetitions = 70;
    entry.clock = "precise";
    return entry;
  };
  report.test(Workload::Processor) = test(cpu, 0.012);
  report.test(Workload::Video) = test(video, 0.0);
  report.test(Workload::Disk) = test(disk, 0.0);
  report.overall = overall;
  report.overallStatistics =
      Statistics{{overall, overall, overall}, overall, overall, overall, 0.005};
  report.advice = "This system is configured for optimal speed.";
  report.measured = "precise clock (fastest repetition, at least 1 s); display terminal";
  report.host = {"AMD EPYC",
                 2,
                 "Debian GNU/Linux 12 (bookworm)",
                 "Linux 6.1.0",
                 "terminal",
                 "xterm-256color",
                 80,
                 30,
                 "tmpfs",
                 "/dev/vda1",
                 ""};
  report.buildType = "RelWithDebInfo";
  report.compiler = "GNU 12.2.0";
  return report;
}

inline std::string textOf(const Report& report) {
  return reportFileText(report);
}

// A version 1 report of a CPU test alone, as the program of that version wrote it: one run, no
// statistics, the headless display called "none".
inline const std::string kVersionOneCpuReportText = R"report({
  "clock": "ticks",
  "dateTime": "2026-12-11T20:03:11+0000",
  "formatVersion": 1,
  "host": {
    "coreCount": 2,
    "display": "none",
    "driveFileSystem": "tmpfs",
    "kernel": "Linux 6.1.0",
    "operatingSystem": "Debian GNU/Linux 12 (bookworm)",
    "processorModel": "AMD EPYC",
    "terminal": null
  },
  "program": "keldoran",
  "programVersion": "4.00",
  "runMode": "cpu",
  "tests": {
    "cpu": {
      "clock": "ticks",
      "elapsedSeconds": 0.0549,
      "preciseSeconds": 0.054171,
      "score": 152934,
      "tickClockSeconds": 0.0549
    }
  }
}
)report";

}  // namespace keldoran::test
