/*
 * Builds the Report values and report texts that the report tests share. fullRunReport fills every
 * field of a three-run report with fixed numbers, including samples with and without the shares
 * taken by other programs and by steal. timeRuns and timedAsScored then overwrite a test's per-run
 * repetition times; timedAsScored derives them from the scores, so timings and scores agree.
 * textOf writes a Report through the program's writer. Four constant texts hold reports in the
 * formats of versions one to four, the fourth made at start-up by editing the third's JSON.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report/Report.h"
#include "report/ReportWriter.h"
#include "report/UtcInstant.h"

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
  // The seconds are derived from the date text rather than set on their own, so the two stay
  // consistent when read back.
  report.utcSeconds = utcSecondsOf(report.dateTime);
  // Builds one test whose three values all equal the score, matching runs = 3, so the median,
  // minimum and maximum are the score too; only the coefficient of variation comes from the
  // caller.
  const auto test = [](double score, double coefficientOfVariation) {
    ReportedTest entry;
    entry.score = score;
    // In order: the values, median, minimum, maximum and coefficient of variation, the same order
    // halvedMedians uses.
    entry.statistics = {{score, score, score}, score, score, score, coefficientOfVariation};
    // Both get 0.007088, which is 7.088 / 1000: the time timedAsScored gives a score of 1000.
    entry.elapsedSeconds = entry.preciseSeconds = 0.007088;
    entry.tickClockSeconds = 0.054925494;
    entry.repetitions = 70;
    entry.clock = "precise";
    // The median is the score and the bounds sit 1% below and 0.5% above it, so a score of 1000
    // gives an interval from 990 to 1005; the last member is its coverage.
    entry.interval = MedianInterval{score, score * 0.99, score * 1.005, 0.96875};
    // A quiet run, a disturbed one, and one on a host that did not say.
    entry.samples.push_back({{0.007088, 0.0071, 0.007093}, 0.49616, 0.4912, {}, 0.031, 0.0});
    // 0.48 and 0.12 are the shares the video warnings below quote as 48% and 12%; every test gets
    // these same three samples.
    entry.samples.push_back({{0.007088, 0.0071, 0.007093}, 0.49616, 0.4912, {}, 0.48, 0.12});
    // Empty braces leave both shares unknown, which the writer puts out as null.
    entry.samples.push_back({{0.007088, 0.0071, 0.007093}, 0.49616, 0.4912, {}, {}, {}});
    // Each run gets one wall time and one processor time per repetition, three of each, as many as
    // repetitionSeconds holds; the reader refuses a repetitionWallSeconds list of any other
    // length.
    for (ReportedSamples& run : entry.samples) {
      run.repetitionWallSeconds = run.repetitionSeconds;
      run.repetitionProcessorSeconds = {0.00702, 0.00703, 0.007011};
    }
    return entry;
  };
  report.test(Workload::Processor) = test(cpu, 0.012);
  report.test(Workload::Video) = test(video, 0.0);
  report.test(Workload::Disk) = test(disk, 0.0);
  // Warnings are set only after the tests are assigned, because each assignment replaces the whole
  // entry and would clear them.
  report.test(Workload::Processor)->warnings = {"CPU: runs spread 3.5% (CV above 3%)"};
  report.test(Workload::Video)->warnings = {
      "Video: other programs used 48% of 2 cores in 1 of 3 runs",
      "Video: steal 12% in 1 of 3 runs: taken by the hypervisor"};
  // Only the video test's runs carry eight phase times; the cpu samples keep none, and the
  // machine-state test checks that the key is absent there.
  for (ReportedSamples& run : report.test(Workload::Video)->samples)
    run.phaseSeconds = {0.0004, 0.0011, 0.0018, 0.0009, 0.0012, 0.0006, 0.0007, 0.0004};
  report.overall = overall;
  report.overallStatistics =
      Statistics{{overall, overall, overall}, overall, overall, overall, 0.005};
  report.advice = "This system is configured for optimal speed.";
  report.measured = "precise clock (fastest repetition, at least 1 s); display terminal";
  // Members in order: processor model, core count, operating system, kernel, display, display
  // detail, terminal columns and rows, drive file system, drive device, and a last empty text.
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
  // Unlike the tests' intervals, this one is offset by whole points: one below the overall score
  // and two above it.
  report.overallInterval = MedianInterval{overall, overall - 1, overall + 2, 0.96875};
  report.sourceRevision = "1271a87";
  // Fields left unset here, such as onBattery and frequencyGovernor, stay unknown and are written
  // as null.
  MachineState start;
  start.dateTimeUtc = "2026-12-13T04:25:41Z";
  start.loadAverage1Minute = 0.31;
  start.loadAverage5Minutes = 0.5;
  start.loadAverage15Minutes = 0.75;
  start.memoryTotalKibibytes = 4026532;
  start.memoryAvailableKibibytes = 3021544;
  start.underHypervisor = true;
  // The end state copies the start and changes only its time and its one-minute load, 2.75, which
  // is the load the machine warning below names.
  MachineState end = start;
  end.dateTimeUtc = "2026-12-13T04:25:55Z";
  end.loadAverage1Minute = 2.75;
  report.machineAtStart = start;
  report.machineAtEnd = end;
  report.warnings = {"Machine busy: load 2.75 on 2 cores at the end"};
  report.overallWarnings = {"Overall: runs spread 3.2% (CV above 3%)"};
  return report;
}

// The report's `workload` run `runs.size()` times, each run's fastest repetition taking its
// seconds on each clock (the work's on the processor's, the wall's on the monotonic one).
inline void timeRuns(Report& report, Workload workload, const std::vector<double>& workSeconds,
                     const std::vector<double>& wallSeconds) {
  // Requires the test to be present and to hold at least one sample, whose copies fill any added
  // runs; wallSeconds must be at least as long as workSeconds.
  auto& test = report.test(workload);
  // The run count follows the number of times given, so runs and samples stay the same length.
  report.runs = static_cast<int>(workSeconds.size());
  // Growing appends copies of the first sample, keeping its shares and phases; shrinking drops the
  // last runs.
  test->samples.resize(workSeconds.size(), test->samples.front());
  for (std::size_t run = 0; run < workSeconds.size(); ++run) {
    const double work = workSeconds[run];
    const double wall = wallSeconds[run];
    // Three repetitions with the fastest in the middle: for work 0.01 they are 0.0101, 0.01 and
    // 0.0102, so the minimum is the given time.
    test->samples[run].repetitionProcessorSeconds = {work * 1.01, work, work * 1.02};
    test->samples[run].repetitionWallSeconds = {wall * 1.01, wall, wall * 1.02};
    // The run's own clock is taken to be the wall clock, so its repetitions equal the wall ones.
    test->samples[run].repetitionSeconds = test->samples[run].repetitionWallSeconds;
  }
}

// Every run of every test timed as its score says, a score of s taking 7.088 / s seconds on the
// wall clock at its fastest and 1 % less on the processor's, as a quiet machine measures.
inline Report timedAsScored(Report report) {
  for (const Workload workload : kWorkloads) {
    const auto& test = report.test(workload);
    if (!test) continue;
    std::vector<double> values = test->statistics.values;
    // A test without statistics, such as version one's, gets its score once per run, report.runs
    // times.
    if (values.empty()) values.assign(static_cast<std::size_t>(report.runs), test->score);
    std::vector<double> work, wall;
    for (const double score : values) {
      // A score of 1000 gives 0.007088 s on the wall clock and 0.00701712 s of processor time.
      wall.push_back(7.088 / score);
      work.push_back(0.99 * 7.088 / score);
    }
    // timeRuns also sets report.runs to the number of values, which can differ from the count the
    // report held before.
    timeRuns(report, workload, work, wall);
  }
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

// A version 2 report of a full run of three, as the program of that version wrote it: statistics,
// but no samples, machine state, intervals or warnings.
inline const std::string kVersionTwoFullReportText = R"report({
  "advice": "This system is configured for optimal speed.",
  "build": {
    "compiler": "GNU 12.2.0",
    "type": "RelWithDebInfo"
  },
  "clock": "precise",
  "dateTime": "2026-12-13T04:25:55+0000",
  "formatVersion": 2,
  "host": {
    "coreCount": 2,
    "display": "terminal",
    "displayDetail": "xterm-256color",
    "driveDevice": "/dev/vda1",
    "driveFileSystem": "tmpfs",
    "kernel": "Linux 6.1.0",
    "operatingSystem": "Debian GNU/Linux 12 (bookworm)",
    "processorModel": "AMD EPYC",
    "terminal": {
      "columns": 80,
      "rows": 30
    }
  },
  "measured": "precise clock (fastest repetition, at least 1 s); display terminal",
  "overall": 1029373,
  "overallStatistics": {
    "coefficientOfVariation": 0.005,
    "maximum": 1029373,
    "median": 1029373,
    "minimum": 1029373,
    "values": [
      1029373,
      1029373,
      1029373
    ]
  },
  "preciseMinimumSeconds": 1.0,
  "program": "keldoran",
  "programVersion": "4.00",
  "repetitionTime": "fastest",
  "runMode": "full",
  "runs": 3,
  "tests": {
    "cpu": {
      "clock": "precise",
      "coefficientOfVariation": 0.012,
      "elapsedSeconds": 0.007088,
      "maximum": 1175811,
      "median": 1175811,
      "minimum": 1175811,
      "preciseSeconds": 0.007088,
      "repetitions": 70,
      "score": 1175811,
      "tickClockSeconds": 0.054925494,
      "values": [
        1175811,
        1175811,
        1175811
      ]
    },
    "disk": {
      "clock": "precise",
      "coefficientOfVariation": 0.0,
      "elapsedSeconds": 0.007088,
      "maximum": 480505,
      "median": 480505,
      "minimum": 480505,
      "preciseSeconds": 0.007088,
      "repetitions": 70,
      "score": 480505,
      "tickClockSeconds": 0.054925494,
      "values": [
        480505,
        480505,
        480505
      ]
    },
    "video": {
      "clock": "precise",
      "coefficientOfVariation": 0.0,
      "elapsedSeconds": 0.007088,
      "maximum": 523724,
      "median": 523724,
      "minimum": 523724,
      "preciseSeconds": 0.007088,
      "repetitions": 70,
      "score": 523724,
      "tickClockSeconds": 0.054925494,
      "values": [
        523724,
        523724,
        523724
      ]
    }
  }
}
)report";

// A version 3 report of a CPU test alone, run twice, as the program of that version wrote it:
// samples without what other programs took, and the load warning it gave then.
inline const std::string kVersionThreeCpuReportText = R"report({
  "build": {
    "compiler": "GNU 12.2.0",
    "type": "RelWithDebInfo"
  },
  "clock": "precise",
  "dateTime": "2026-12-13T04:25:55+0000",
  "formatVersion": 3,
  "host": {
    "coreCount": 2,
    "display": "headless",
    "displayDetail": "",
    "displayPath": "",
    "driveDevice": "/dev/vda1",
    "driveFileSystem": "tmpfs",
    "kernel": "Linux 6.1.0",
    "operatingSystem": "Debian GNU/Linux 12 (bookworm)",
    "processorModel": "AMD EPYC",
    "terminal": null
  },
  "machineAtEnd": {
    "boostEnabled": null,
    "currentFrequencyKilohertz": null,
    "dateTimeUtc": "2026-12-13T04:25:55Z",
    "frequencyGovernor": null,
    "loadAverage15Minutes": 0.75,
    "loadAverage1Minute": 2.75,
    "loadAverage5Minutes": 0.5,
    "maximumFrequencyKilohertz": null,
    "memoryAvailableKibibytes": 3021544,
    "memoryTotalKibibytes": 4026532,
    "onBattery": null,
    "underHypervisor": true
  },
  "machineAtStart": {
    "boostEnabled": null,
    "currentFrequencyKilohertz": null,
    "dateTimeUtc": "2026-12-13T04:25:41Z",
    "frequencyGovernor": null,
    "loadAverage15Minutes": 0.75,
    "loadAverage1Minute": 0.31,
    "loadAverage5Minutes": 0.5,
    "maximumFrequencyKilohertz": null,
    "memoryAvailableKibibytes": 3021544,
    "memoryTotalKibibytes": 4026532,
    "onBattery": null,
    "underHypervisor": true
  },
  "measured": "precise clock (fastest repetition, at least 0.01 s); display headless",
  "preciseMinimumSeconds": 0.01,
  "program": "keldoran",
  "programVersion": "4.00",
  "repetitionTime": "fastest",
  "runMode": "cpu",
  "runs": 2,
  "sourceRevision": "1271a87",
  "tests": {
    "cpu": {
      "clock": "precise",
      "coefficientOfVariation": 0.0256,
      "elapsedSeconds": 0.007088,
      "interval": {
        "coverage": 0.5,
        "halfWidthFraction": 0.01809310641908712,
        "lower": 1134019,
        "upper": 1175811
      },
      "maximum": 1175811,
      "median": 1154915,
      "minimum": 1134019,
      "preciseSeconds": 0.007088,
      "repetitions": 70,
      "samples": [
        {
          "processorSeconds": 0.0141,
          "repetitionSeconds": [
            0.007088,
            0.0071
          ],
          "wallSeconds": 0.014188
        },
        {
          "processorSeconds": 0.0146,
          "repetitionSeconds": [
            0.007349,
            0.0074
          ],
          "wallSeconds": 0.014749
        }
      ],
      "score": 1154915,
      "tickClockSeconds": 0.054925494,
      "values": [
        1175811,
        1134019
      ],
      "warnings": []
    }
  },
  "warnings": [
    "Machine busy: load 2.75 on 2 cores at the end"
  ]
}
)report";

// A version 4 report of a CPU test alone, as the program of that version wrote it: the version 3
// one with the shares of the cores, but each repetition on the run's clock alone.
inline const std::string kVersionFourCpuReportText = [] {
  // Parses the version three text, raises its version and adds both shares to each of its two
  // samples: known for the first run and null for the second, so both cases get read.
  nlohmann::json document = nlohmann::json::parse(kVersionThreeCpuReportText);
  document["formatVersion"] = 4;
  // A reference, so the edits below land in the document that is dumped.
  nlohmann::json& runs = document["tests"]["cpu"]["samples"];
  runs[0]["otherProcessorShare"] = 0.031;
  runs[0]["stealShare"] = 0.0;
  runs[1]["otherProcessorShare"] = nullptr;
  runs[1]["stealShare"] = nullptr;
  // Two-space indentation and a trailing newline match the layout of the texts above;
  // nlohmann::json orders object keys alphabetically, as they already are there.
  return document.dump(2) + "\n";
}();

}  // namespace keldoran::test
