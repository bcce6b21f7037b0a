#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "ScratchDirectory.h"
#include "compare/CompareTable.h"
#include "compare/ComparedReport.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json fullReport(double cpu, double video, double disk, double overall) {
  return {
      {"formatVersion", 2},
      {"program", "keldoran"},
      {"runMode", "full"},
      {"clock", "precise"},
      {"runs", 3},
      {"tests",
       {{"cpu", {{"score", cpu}, {"values", {cpu, cpu, cpu}}, {"coefficientOfVariation", 0.012}}},
        {"video",
         {{"score", video}, {"values", {video, video, video}}, {"coefficientOfVariation", 0.0}}},
        {"disk",
         {{"score", disk}, {"values", {disk, disk, disk}}, {"coefficientOfVariation", 0.0}}}}},
      {"overall", overall},
      {"overallStatistics", {{"coefficientOfVariation", 0.005}}},
      {"host", {{"display", "terminal"}, {"displayDetail", "xterm-256color"}}},
  };
}

// A version 1 report: one run, the headless display still called "none".
json versionOneCpuReport() {
  return {{"formatVersion", 1},
          {"program", "keldoran"},
          {"runMode", "cpu"},
          {"clock", "ticks"},
          {"tests", {{"cpu", {{"score", 152934}, {"elapsedSeconds", 0.0549}}}}},
          {"host", {{"display", "none"}}}};
}

ComparedReport parsed(const std::string& name, const json& document) {
  auto outcome = parseComparedReport(name, document.dump());
  if (auto* reason = std::get_if<std::string>(&outcome)) ADD_FAILURE() << *reason;
  return std::get<ComparedReport>(outcome);
}

struct RefusedCase {
  const char* name;
  std::string text;
  const char* reason;
};

class RefusedReport : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedReport, SaysWhatIsWrongInOneLine) {
  const auto outcome = parseComparedReport("r.json", GetParam().text);
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << GetParam().name;
  EXPECT_EQ(std::get<std::string>(outcome), GetParam().reason);
}

json without(json document, const json::json_pointer& pointer) {
  document[pointer.parent_pointer()].erase(pointer.back());
  return document;
}

json with(json document, const json::json_pointer& pointer, json value) {
  document[pointer] = std::move(value);
  return document;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedReport,
    ::testing::Values(
        RefusedCase{"text", "Hello, world\n", "not a report: not JSON (at byte 1)"},
        RefusedCase{"empty", "", "not a report: the file is empty"},
        RefusedCase{"blank", " \n", "not a report: the file is empty"},
        RefusedCase{"array", "[1, 2]", "not a report: the JSON is not an object"},
        RefusedCase{"other JSON", R"({"name": "x"})",
                    "not a keldoran report: no \"program\": \"keldoran\""},
        RefusedCase{"missing score",
                    without(fullReport(1, 2, 3, 4), "/tests/video/score"_json_pointer).dump(),
                    "missing field tests.video.score"},
        RefusedCase{"missing test",
                    without(fullReport(1, 2, 3, 4), "/tests/disk"_json_pointer).dump(),
                    "missing field tests.disk"},
        RefusedCase{"missing overall",
                    without(fullReport(1, 2, 3, 4), "/overall"_json_pointer).dump(),
                    "missing field overall"},
        RefusedCase{"missing version",
                    without(fullReport(1, 2, 3, 4), "/formatVersion"_json_pointer).dump(),
                    "missing field formatVersion"},
        RefusedCase{"newer version",
                    with(fullReport(1, 2, 3, 4), "/formatVersion"_json_pointer, 3).dump(),
                    "unknown report version 3 (this keldoran-compare reads versions 1 to 2)"},
        RefusedCase{"score as text",
                    with(fullReport(1, 2, 3, 4), "/tests/cpu/score"_json_pointer, "fast").dump(),
                    "field tests.cpu.score is not a number"}));

TEST(ComparedReportTest, ReadsVersionOneAndTwo) {
  const ComparedReport old = parsed("old.json", versionOneCpuReport());
  EXPECT_EQ(old.formatVersion, 1);
  EXPECT_EQ(old.display, "headless");
  EXPECT_EQ(old.runs, 1);
  ASSERT_TRUE(old.figure(ComparedScore::Cpu));
  EXPECT_EQ(old.figure(ComparedScore::Cpu)->score, 152934);
  EXPECT_FALSE(old.figure(ComparedScore::Cpu)->coefficientOfVariation);
  EXPECT_FALSE(old.figure(ComparedScore::Video));

  const ComparedReport current = parsed("new.json", fullReport(635009, 600000, 400000, 900000));
  EXPECT_EQ(current.display, "terminal (xterm-256color)");
  EXPECT_EQ(current.runs, 3);
  json kitty = fullReport(635009, 600000, 400000, 900000);
  kitty["host"]["displayPath"] = "kitty";
  EXPECT_EQ(parsed("kitty.json", kitty).display, "terminal (xterm-256color), kitty");
  EXPECT_EQ(current.figure(ComparedScore::Cpu)->coefficientOfVariation, 0.012);
  EXPECT_EQ(current.figure(ComparedScore::Overall)->score, 900000);
}

TEST(CompareTableTest, SetsScoresSideBySideWithTheRatioToTheFirst) {
  const std::vector<ComparedReport> reports{parsed("a.json", fullReport(1000, 800, 500, 1037)),
                                            parsed("b.json", fullReport(2000, 400, 500, 1500))};
  const std::string table = compareTable(reports);
  EXPECT_EQ(table,
            "                  a.json                     b.json\n"
            "Run mode          full                       full\n"
            "Clock             precise                    precise\n"
            "Display           terminal (xterm-256color)  terminal (xterm-256color)\n"
            "Runs              3                          3\n"
            "CPU               1000 (CV 1.2%)             2000 (CV 1.2%)\n"
            "  ratio to first  1.00                       2.00\n"
            "Video             800 (CV 0.0%)              400 (CV 0.0%)\n"
            "  ratio to first  1.00                       0.50\n"
            "Disk              500 (CV 0.0%)              500 (CV 0.0%)\n"
            "  ratio to first  1.00                       1.00\n"
            "Overall           1037 (CV 0.5%)             1500 (CV 0.5%)\n"
            "  ratio to first  1.00                       1.45\n");
}

TEST(CompareTableTest, CsvHasAColumnPerReportAndEmptyCellsForScoresAReportLacks) {
  const std::vector<ComparedReport> reports{parsed("old, first.json", versionOneCpuReport()),
                                            parsed("b.json", fullReport(305868, 400, 500, 1500))};
  EXPECT_EQ(compareCsv(reports),
            "field,\"old, first.json\",b.json\n"
            "runMode,cpu,full\n"
            "clock,ticks,precise\n"
            "display,headless,terminal (xterm-256color)\n"
            "runs,1,3\n"
            "cpu,152934,305868\n"
            "cpuCV,,0.012\n"
            "cpuRatio,1.00,2.00\n"
            "video,,400\n"
            "videoCV,,0\n"
            "videoRatio,,\n"
            "disk,,500\n"
            "diskCV,,0\n"
            "diskRatio,,\n"
            "overall,,1500\n"
            "overallCV,,0.005\n"
            "overallRatio,,\n");
}

// The installed program on real files: a table on success, one line per bad file and status 1.
class CompareProgram : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    std::ofstream(work_ / name, std::ios::binary) << text;
  }

  // Runs the program in the work directory; standard error goes to the output after a "--" line.
  std::pair<int, std::string> run(const std::string& arguments) {
    const std::string command = "cd '" + work_.string() + "' && '" KELDORAN_COMPARE_BINARY "' " +
                                arguments +
                                " 2>errors; status=$?; echo --; cat errors; exit $status";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }

  testing::ScratchDirectory scratch_;
  fs::path work_ = scratch_.path();
};

TEST_F(CompareProgram, TwoReportsGiveBothColumnsAndTheRatio) {
  write("a.json", fullReport(1000, 800, 500, 1037).dump());
  write("b.json", fullReport(3000, 800, 500, 2148).dump());
  const auto [status, output] = run("a.json b.json");
  EXPECT_EQ(status, 0);
  EXPECT_NE(output.find("a.json"), std::string::npos) << output;
  EXPECT_NE(output.find("b.json"), std::string::npos) << output;
  EXPECT_NE(output.find("3.00"), std::string::npos) << output;
  EXPECT_EQ(output.substr(output.find("--\n")), "--\n") << "nothing on standard error";
  const auto [csvStatus, csv] = run("--csv a.json b.json");
  EXPECT_EQ(csvStatus, 0);
  EXPECT_EQ(csv.rfind("field,a.json,b.json\n", 0), 0u) << csv;
}

TEST_F(CompareProgram, EachBadFileIsOneLineNamingItAndTheStatusIsNotZero) {
  write("a.json", fullReport(1000, 800, 500, 1037).dump());
  write("notes.txt", "measured on Tuesday\n");
  write("empty.json", "");
  write("partial.json", without(fullReport(1, 2, 3, 4), "/tests/cpu/score"_json_pointer).dump());
  const auto [status, output] = run("a.json notes.txt empty.json partial.json missing.json");
  EXPECT_NE(status, 0);
  EXPECT_EQ(output,
            "--\n"
            "keldoran-compare: notes.txt: not a report: not JSON (at byte 1)\n"
            "keldoran-compare: empty.json: not a report: the file is empty\n"
            "keldoran-compare: partial.json: missing field tests.cpu.score\n"
            "keldoran-compare: missing.json: cannot read: No such file or directory\n");
}

}  // namespace
}  // namespace keldoran
