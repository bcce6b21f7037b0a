/*
 * Tests runReport, reportOf, reportJson and writeReport, which turn a ProgramRecord and the run's
 * circumstances into one report. The checks cover the JSON fields for full, single-test and
 * several-run records, and the timing figures chosen by the clock in use. They also cover the
 * warnings the samples give rise to, the plain "measured" line and the finishing instant with its
 * local-time text. Last, they check that the report file is replaced whole and reads back equal to
 * the report that was written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ScratchDirectory.h"
#include "base/Version.h"
#include "control/RunReport.h"
#include "report/ReportFile.h"
#include "report/ReportWriter.h"
#include "report/UtcInstant.h"

namespace keldoran {
namespace {

// The timing triple holds the tick-clock seconds, the precise seconds and the repetition count,
// and the result carries no samples.
TestResult completed(float score, float tickSeconds, double preciseSeconds, int repetitions = 1) {
  return {TestOutcome::Completed, score, {tickSeconds, preciseSeconds, repetitions}, {}};
}

ProgramRecord fullRun() {
  ProgramRecord record;
  record.runMode = RunMode::Full;
  // The three workload results come first, then the overall score. A missing test is written as
  // std::nullopt in the same position.
  record.runs.push_back({completed(800, 8.4f, 8.41234), completed(800, 18.75f, 18.7512),
                         completed(500, 14.0f, 13.9988), 926});
  record.benchmarkCompleted = true;
  record.advice = "You could buy a faster CPU for optimal speed.";
  return record;
}

RunCircumstances circumstances() {
  RunCircumstances circumstances;
  circumstances.programVersion = kProgramVersion;
  // A fixed instant, so the date text and the utcSeconds field can be compared exactly.
  circumstances.finishedAt = std::chrono::system_clock::from_time_t(1797081378);
  circumstances.host.processorModel = "Test CPU";
  circumstances.host.coreCount = 2;
  circumstances.host.display = "terminal";
  circumstances.host.displayDetail = "xterm-256color";
  circumstances.host.driveDevice = "/dev/vda1";
  circumstances.buildType = "RelWithDebInfo";
  circumstances.compiler = "GNU 12.2.0";
  circumstances.host.kernel = "Linux 6.1.0";
  circumstances.host.terminalColumns = 80;
  circumstances.host.terminalRows = 30;
  circumstances.host.driveFileSystem = "tmpfs";
  return circumstances;
}

// The record as its tests were timed on the clock, at least a second on the precise one.
ProgramRecord on(ClockKind clock, ProgramRecord record) {
  // The second field is the minimum seconds, which the report gives back as preciseMinimumSeconds.
  record.measurement = {clock, 1.0};
  return record;
}

TEST(RunReport, FullRunHoldsEveryTestTheOverallScoreAndTheAdvice) {
  const nlohmann::json report = runReport(on(ClockKind::Precise, fullRun()), circumstances());
  EXPECT_EQ(report["formatVersion"], kReportFormatVersion);
  EXPECT_EQ(report["runMode"], "full");
  EXPECT_EQ(report["clock"], "precise");
  EXPECT_EQ(report["tests"]["cpu"]["score"], 800);
  // On the precise clock, elapsedSeconds is the precise time. The tick-clock time is still kept
  // alongside as tickClockSeconds.
  EXPECT_DOUBLE_EQ(report["tests"]["cpu"]["elapsedSeconds"].get<double>(), 8.41234);
  EXPECT_DOUBLE_EQ(report["tests"]["cpu"]["tickClockSeconds"].get<double>(), 8.4);
  EXPECT_EQ(report["tests"]["video"]["score"], 800);
  EXPECT_EQ(report["tests"]["disk"]["clock"], "precise");
  EXPECT_EQ(report["overall"], 926);
  EXPECT_EQ(report["advice"], "You could buy a faster CPU for optimal speed.");
  EXPECT_EQ(report["host"]["terminal"]["columns"], 80);
  EXPECT_EQ(report["host"]["driveFileSystem"], "tmpfs");
}

TEST(RunReport, SingleTestHoldsOnlyThatTestAndTheTickElapsedByDefault) {
  ProgramRecord record;
  record.runMode = RunMode::DiskOnly;
  record.runs.push_back({std::nullopt, std::nullopt, completed(560, 12.5f, 12.49), std::nullopt});
  const nlohmann::json report = runReport(on(ClockKind::Ticks, record), circumstances());
  EXPECT_EQ(report["runMode"], "disk");
  EXPECT_EQ(report["tests"].size(), 1u);
  // On the tick clock, elapsedSeconds is the tick time of 12.5 rather than the precise 12.49. The
  // report leaves out overall and advice because the record has neither.
  EXPECT_DOUBLE_EQ(report["tests"]["disk"]["elapsedSeconds"].get<double>(), 12.5);
  EXPECT_EQ(report["tests"]["disk"]["clock"], "ticks");
  EXPECT_FALSE(report.contains("overall"));
  EXPECT_FALSE(report.contains("advice"));
}

// Three runs whose middle values come from different runs: the median is the middle one of each.
TEST(RunReport, SeveralRunsGiveEveryValueWithTheirMedianExtremesAndSpread) {
  ProgramRecord record;
  record.runMode = RunMode::Full;
  // The median of each test comes from a different run. Processor 950 is the third run's, video
  // 250 the third's and disk 120 the third's, while overall 700 is the first run's.
  record.runs.push_back(
      {completed(900, 1, 0.009, 40), completed(300, 1, 0.05), completed(100, 1, 0.07), 700});
  record.runs.push_back(
      {completed(1000, 1, 0.008, 41), completed(200, 1, 0.07), completed(140, 1, 0.05), 800});
  record.runs.push_back(
      {completed(950, 1, 0.0085, 42), completed(250, 1, 0.06), completed(120, 1, 0.06), 600});
  const nlohmann::json report = runReport(on(ClockKind::Precise, record), circumstances());
  EXPECT_EQ(report["formatVersion"], kReportFormatVersion);
  EXPECT_EQ(report["runs"], 3);
  const auto& cpu = report["tests"]["cpu"];
  EXPECT_EQ(cpu["values"], (std::vector<double>{900, 1000, 950}));
  EXPECT_EQ(cpu["median"], 950);
  EXPECT_EQ(cpu["score"], 950);
  EXPECT_EQ(cpu["minimum"], 900);
  EXPECT_EQ(cpu["maximum"], 1000);
  // The coefficient of variation is the sample standard deviation over the mean. For 900, 1000 and
  // 950 that is 50/950.
  EXPECT_NEAR(cpu["coefficientOfVariation"].get<double>(), 50.0 / 950.0, 1e-12);
  EXPECT_EQ(cpu["repetitions"], 42);  // the last run's
  // Like repetitions, elapsedSeconds is the last run's value, not the median run's.
  EXPECT_DOUBLE_EQ(cpu["elapsedSeconds"].get<double>(), 0.0085);
  EXPECT_EQ(report["tests"]["video"]["median"], 250);
  EXPECT_EQ(report["tests"]["disk"]["median"], 120);
  EXPECT_EQ(report["overall"], 700);
  EXPECT_EQ(report["overallStatistics"]["values"], (std::vector<double>{700, 800, 600}));
  // This value comes from the 1.0 that on() set. repetitionTime names the fastest repetition as
  // the one timed.
  EXPECT_EQ(report["preciseMinimumSeconds"], 1.0);
  EXPECT_EQ(report["repetitionTime"], "fastest");
}

// Three tick-clock runs of the processor test within one tick each, sharing the processor with
// other programs, after a load left by earlier runs: the samples, the interval, the machine state
// and every warning, none of them from the load.
TEST(RunReport, KeepsTheSamplesTheMachineStateTheIntervalAndTheWarnings) {
  ProgramRecord record;
  record.runMode = RunMode::CpuOnly;
  // Two equal scores and one lower give a spread of about 7467 over a mean of 148623, which is
  // 5.0%. For three runs the interval is simply from the lowest to the highest score.
  for (const float score : {152934.0f, 152934.0f, 140000.0f}) {
    TestResult result = completed(score, 0.0549f, 0.0071);
    // The 0.0052 processor seconds over the 0.0071 precise seconds gives the 73% in the
    // processor-shared warning. The 0.31 share on 2 cores gives the other-programs warning.
    result.samples = {{0.0549}, 0.0071, 0.0052, {}, 0.31, 0.02, 2};
    record.runs.push_back({result, std::nullopt, std::nullopt, std::nullopt});
  }
  record.benchmarkCompleted = true;
  RunCircumstances busy = circumstances();
  busy.machineAtStart.emplace().loadAverage1Minute = 3.5;
  busy.machineAtEnd.emplace().loadAverage1Minute = 1.2;
  busy.sourceRevision = "1271a87abcde";
  const nlohmann::json report = runReport(on(ClockKind::Ticks, record), busy);

  const auto& cpu = report["tests"]["cpu"];
  ASSERT_EQ(cpu["samples"].size(), 3u);
  EXPECT_EQ(cpu["samples"][2]["repetitionSeconds"], std::vector<double>{0.0549});
  EXPECT_DOUBLE_EQ(cpu["samples"][2]["processorSeconds"].get<double>(), 0.0052);
  EXPECT_DOUBLE_EQ(cpu["samples"][2]["otherProcessorShare"].get<double>(), 0.31);
  EXPECT_DOUBLE_EQ(cpu["samples"][2]["stealShare"].get<double>(), 0.02);
  EXPECT_EQ(cpu["interval"]["lower"], 140000);
  EXPECT_EQ(cpu["interval"]["upper"], 152934);
  // The order is fixed: tick resolution first, then spread, processor share and other programs.
  EXPECT_EQ(cpu["warnings"],
            (std::vector<std::string>{"CPU: ended in one tick, too fast to time; use "
                                      "KELDORAN_CLOCK=precise",
                                      "CPU: runs spread 5.0% (CV above 3%)",
                                      "CPU: processor shared (CPU time 73% of wall time)",
                                      "CPU: other programs used 31% of 2 cores in 3 of 3 runs"}));
  // The high start load produces no report-wide warning, as the test's own comment above states.
  EXPECT_EQ(report["warnings"], std::vector<std::string>{});
  EXPECT_EQ(report["machineAtStart"]["loadAverage1Minute"], 3.5);
  EXPECT_TRUE(report["machineAtStart"]["frequencyGovernor"].is_null());
  EXPECT_EQ(report["sourceRevision"], "1271a87abcde");
  // targetMet is absent because the record has no target for it.
  EXPECT_FALSE(report.contains("targetMet"));
}

// Two of three runs slower by the same work while nothing else took the processor: the processor
// test on a repeating clock says the processor slowed; the tick clock and the tests that wait on
// the display or the disk do not.
TEST(RunReport, QuietRunsOfTheProcessorsOwnWorkThatSlowedAreNamed) {
  // The durations 0.0103 and 0.0071 differ by a ratio of 1.45, so two of the three runs are 45%
  // slower.
  const std::string slowed = "45% slower in 2 of 3 quiet runs: the processor slowed";
  struct Case {
    RunMode mode;
    ClockKind clock;
    bool named;
  };
  for (const Case c : {Case{RunMode::CpuOnly, ClockKind::Processor, true},
                       Case{RunMode::CpuOnly, ClockKind::Precise, true},
                       Case{RunMode::CpuOnly, ClockKind::Ticks, false},
                       Case{RunMode::VideoOnly, ClockKind::Processor, false}}) {
    ProgramRecord record;
    record.runMode = c.mode;
    // The score is 8.5 divided by the time, so the same work takes longer and scores lower. The
    // processor time equals the wall time, so nothing else ran.
    for (const double seconds : {0.0071, 0.0103, 0.0103}) {
      // Twenty times as long on the tick clock, so its runs differ by many ticks too.
      TestResult result =
          completed(static_cast<float>(8.5 / seconds), static_cast<float>(seconds * 20), seconds);
      result.timing.processorSeconds = seconds;
      // Zero other-program and steal shares make each run quiet. That is the condition for naming
      // the slowdown rather than blaming other load.
      result.samples.otherProcessorShare = result.samples.stealShare = 0.0;
      RunRecord run;
      // Only the workload the mode runs gets a result, so the video case has no processor result
      // at all.
      run.test(c.mode == RunMode::CpuOnly ? Workload::Processor : Workload::Video) = result;
      record.runs.push_back(run);
    }
    record.benchmarkCompleted = true;
    const nlohmann::json report = runReport(on(c.clock, record), circumstances());
    const auto warnings = report["tests"][c.mode == RunMode::CpuOnly ? "cpu" : "video"]["warnings"]
                              .get<std::vector<std::string>>();
    const bool named = std::any_of(warnings.begin(), warnings.end(), [&](const std::string& line) {
      return line.find(slowed) != std::string::npos;
    });
    EXPECT_EQ(named, c.named) << static_cast<int>(c.mode) << " " << static_cast<int>(c.clock);
  }
}

TEST(RunReport, SaysPlainlyWhatWasMeasured) {
  const nlohmann::json report = runReport(on(ClockKind::Precise, fullRun()), circumstances());
  // The measured line is joined with semicolons in a fixed order: clock, display, drive, build,
  // processor and kernel. On the precise clock it adds the repetition rule and the minimum
  // seconds.
  EXPECT_EQ(report["measured"],
            "precise clock (fastest repetition, at least 1 s); display terminal (xterm-256color); "
            "drive tmpfs on /dev/vda1; RelWithDebInfo build, GNU 12.2.0; Test CPU, 2 cores; "
            "Linux 6.1.0");
  EXPECT_EQ(report["host"]["displayDetail"], "xterm-256color");
  EXPECT_EQ(report["host"]["driveDevice"], "/dev/vda1");
  EXPECT_EQ(report["build"]["type"], "RelWithDebInfo");
  RunCircumstances headless = circumstances();
  headless.host.display = "headless";
  headless.host.displayDetail.clear();
  // The tick clock shows no extra wording, and an empty displayDetail drops the parentheses after
  // the display name.
  const std::string headlessText = reportOf(on(ClockKind::Ticks, fullRun()), headless).measured;
  EXPECT_EQ(headlessText.rfind("tick clock; display headless; drive tmpfs", 0), 0u) << headlessText;

  // Real pixels in a terminal cost the video test otherwise than cells: the path is named.
  RunCircumstances sixel = circumstances();
  sixel.host.displayPath = "sixel";
  const Report sixelReport = reportOf(on(ClockKind::Ticks, fullRun()), sixel);
  // A displayPath is added after the display detail, separated by a comma, and is also written to
  // the host object in the JSON.
  EXPECT_EQ(sixelReport.measured.rfind("tick clock; display terminal (xterm-256color), sixel; ", 0),
            0u)
      << sixelReport.measured;
  EXPECT_EQ(reportJson(sixelReport)["host"]["displayPath"], "sixel");
}

// The report is dated by the instant the run finished, kept as the clock gave it; its text names
// that instant in the local time of then, whatever the offset.
TEST(RunReport, DatesTheReportByTheInstantTheRunFinished) {
  // Each instant must round-trip through its text back to the same UTC seconds, including the
  // epoch itself.
  for (const std::int64_t seconds : {1797081378LL, 1782000000LL, 0LL}) {
    const auto instant = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(seconds));
    const std::string text = reportDateTimeOf(instant);
    EXPECT_EQ(utcSecondsOf(text), seconds) << text;
  }
  // TZ is saved and restored, with unsetenv when it was unset, so later tests in the same process
  // keep the original local time.
  const char* savedZone = std::getenv("TZ");
  const std::string saved = savedZone != nullptr ? savedZone : "";
  ::setenv("TZ", "CET-1", 1);  // one hour east of UTC all year
  ::tzset();
  // utcSeconds stays the clock's own value. Only dateTime carries the local offset of +0100 set by
  // TZ above.
  const Report report = reportOf(on(ClockKind::Ticks, fullRun()), circumstances());
  EXPECT_EQ(report.utcSeconds, 1797081378);
  EXPECT_EQ(report.dateTime, "2026-12-12T14:16:18+0100");
  if (savedZone != nullptr)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST(RunReport, WritingReplacesTheFileWholeAndFailsWithAReasonLeavingNoTemporaryFile) {
  const test::ScratchDirectory scratch;
  const auto& directory = scratch.path();
  const auto path = directory / "r.json";
  // The old text is not JSON. The parse below only succeeds if the file was replaced whole rather
  // than written over the start.
  std::ofstream(path) << "old";
  // writeReport returns an error string on failure and nothing on success, so EXPECT_FALSE means
  // it succeeded.
  EXPECT_FALSE(writeReport(reportOf(on(ClockKind::Ticks, fullRun()), circumstances()), path));
  std::ifstream written(path);
  EXPECT_EQ(nlohmann::json::parse(written)["overall"], 926);
  // The failure message must name the missing folder.
  const auto failure = writeReport({}, directory / "missing" / "r.json");
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("missing"), std::string::npos);
  // Only r.json remains in the directory, so neither the successful write nor the failed one left
  // a temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1);
}

// What the program writes for a full and a single-test run, the reader gives back whole.
TEST(RunReport, TheWrittenFileReadsBackAsTheReportOfTheRun) {
  const test::ScratchDirectory scratch;
  ProgramRecord severalRuns = fullRun();
  // A second run is added so the round trip also covers the per-run values, the median and the
  // spread fields.
  severalRuns.runs.push_back({completed(801, 8.3f, 8.3999, 3), completed(799, 18.7f, 18.7),
                              completed(500, 14.0f, 14.0), 927});
  ProgramRecord video;
  video.runMode = RunMode::VideoOnly;
  video.runs.push_back({std::nullopt, completed(523724, 0.1f, 0.0912), std::nullopt, std::nullopt});
  for (const auto& [record, clock] :
       {std::pair{severalRuns, ClockKind::Precise}, std::pair{video, ClockKind::Ticks}}) {
    const auto path = scratch.path() / "r.json";
    ASSERT_FALSE(writeReport(reportOf(on(clock, record), circumstances()), path));
    const auto read = readReportFile(path);
    ASSERT_TRUE(std::holds_alternative<Report>(read)) << std::get<std::string>(read);
    // The report read back must equal a freshly built report of the same record and circumstances,
    // with every field equal under Report's operator==.
    EXPECT_EQ(std::get<Report>(read), reportOf(on(clock, record), circumstances()));
  }
}

}  // namespace
}  // namespace keldoran
