#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/Version.h"
#include "control/RunReport.h"

namespace keldoran {
namespace {

ProgramRecord fullRun() {
  ProgramRecord record;
  record.runMode = RunMode::Full;
  record.scores = {800, 800, 500, 926};
  record.timings.cpu = {true, 8.4f, 8.41234};
  record.timings.video = {true, 18.75f, 18.7512};
  record.timings.disk = {true, 14.0f, 13.9988};
  record.benchmarkCompleted = true;
  return record;
}

ReportContext context(ClockKind clock) {
  ReportContext context;
  context.programVersion = kProgramVersion;
  context.clockKind = clock;
  context.localDateTime = "2026-12-12T13:16:18+0000";
  context.processorModel = "Test CPU";
  context.coreCount = 2;
  context.displayBackEnd = "terminal";
  context.terminalColumns = 80;
  context.terminalRows = 30;
  context.driveFileSystem = "tmpfs";
  return context;
}

TEST(RunReport, FullRunHoldsEveryTestTheOverallScoreAndTheAdvice) {
  const nlohmann::json report = runReport(fullRun(), context(ClockKind::Precise));
  EXPECT_EQ(report["formatVersion"], kReportFormatVersion);
  EXPECT_EQ(report["runMode"], "full");
  EXPECT_EQ(report["clock"], "precise");
  EXPECT_EQ(report["tests"]["cpu"]["score"], 800);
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
  record.scores.disk = 560;
  record.timings.disk = {true, 12.5f, 12.49};
  const nlohmann::json report = runReport(record, context(ClockKind::Ticks));
  EXPECT_EQ(report["runMode"], "disk");
  EXPECT_EQ(report["tests"].size(), 1u);
  EXPECT_DOUBLE_EQ(report["tests"]["disk"]["elapsedSeconds"].get<double>(), 12.5);
  EXPECT_EQ(report["tests"]["disk"]["clock"], "ticks");
  EXPECT_FALSE(report.contains("overall"));
  EXPECT_FALSE(report.contains("advice"));
}

TEST(RunReport, WritingReplacesTheFileWholeAndFailsWithAReasonLeavingNoTemporaryFile) {
  const auto directory = std::filesystem::temp_directory_path() / "keldoran-report-unit";
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  const auto path = directory / "r.json";
  std::ofstream(path) << "old";
  EXPECT_FALSE(writeReport(runReport(fullRun(), context(ClockKind::Ticks)), path));
  std::ifstream written(path);
  EXPECT_EQ(nlohmann::json::parse(written)["overall"], 926);
  const auto failure = writeReport({}, directory / "missing" / "r.json");
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("missing"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1);
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace keldoran
