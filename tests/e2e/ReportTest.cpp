// The JSON report of the real binary, run headless the way a script would run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitStatus = -1;
  std::string output;
  std::string errors;
};

class ReportTest : public ::testing::Test {
 protected:
  ReportTest()
      : work_(fs::temp_directory_path() / ("keldoran-report-" + std::to_string(::getpid()))) {
    fs::remove_all(work_);
    fs::create_directories(work_ / "drive");
  }
  ~ReportTest() override { fs::remove_all(work_); }

  // Runs keldoran in the work directory with the given environment and standard input bytes.
  Outcome run(const std::string& environment, const std::string& option, const std::string& input) {
    const fs::path inputFile = work_ / "input";
    std::ofstream(inputFile, std::ios::binary) << input;
    const std::string command = "cd '" + work_.string() + "' && env KELDORAN_DRIVE=drive " +
                                environment + " '" KELDORAN_BINARY "' " + option +
                                " <input 2>errors";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      outcome.output.append(buffer, count);
    const int status = ::pclose(pipe);
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream errors(work_ / "errors");
    outcome.errors.assign(std::istreambuf_iterator<char>(errors), {});
    return outcome;
  }

  nlohmann::json report() {
    std::ifstream input(work_ / "r.json");
    return nlohmann::json::parse(input);
  }

  bool reportExists() const { return fs::exists(work_ / "r.json"); }

  static long scoreShown(const std::string& output, const std::string& label) {
    std::smatch match;
    const std::regex pattern(std::regex_replace(label, std::regex(R"([*])"), R"(\*)") +
                             R"( (-?[0-9]+))");
    if (!std::regex_search(output, match, pattern)) return -999999;
    return std::stol(match[1]);
  }

  fs::path work_;
};

TEST_F(ReportTest, PreciseProcessorRunReportsTheScoreOnTheScreen) {
  const Outcome outcome = run("KELDORAN_REPORT=r.json KELDORAN_CLOCK=precise", "-cpu", "");
  ASSERT_EQ(outcome.exitStatus, 0);
  ASSERT_TRUE(reportExists()) << outcome.errors;
  const nlohmann::json json = report();
  EXPECT_EQ(json["formatVersion"], 1);
  EXPECT_EQ(json["runMode"], "cpu");
  EXPECT_EQ(json["clock"], "precise");
  const auto& cpu = json["tests"]["cpu"];
  EXPECT_EQ(cpu["score"].get<long>(), scoreShown(outcome.output, "*** CPU Score:"));
  EXPECT_EQ(cpu["clock"], "precise");
  const double elapsed = cpu["elapsedSeconds"];
  EXPECT_DOUBLE_EQ(elapsed, cpu["preciseSeconds"].get<double>());
  const float quotient =
      static_cast<float>(7000.0 / static_cast<double>(static_cast<float>(elapsed)));
  EXPECT_EQ(cpu["score"].get<long>(),
            static_cast<long>(std::floor(quotient * static_cast<double>(1.2f))));
  EXPECT_FALSE(json["tests"].contains("video"));
  EXPECT_FALSE(json.contains("overall"));
  for (const char* field :
       {"processorModel", "coreCount", "operatingSystem", "kernel", "display", "driveFileSystem"}) {
    EXPECT_TRUE(json["host"].contains(field)) << field;
  }
  EXPECT_EQ(json["host"]["display"], "none");
}

TEST_F(ReportTest, FullRunReportsAllThreeTestsTheOverallScoreAndTheAdvice) {
  const Outcome outcome = run("KELDORAN_REPORT=r.json", "", "x");
  ASSERT_EQ(outcome.exitStatus, 0);
  ASSERT_TRUE(reportExists()) << outcome.errors;
  const nlohmann::json json = report();
  EXPECT_EQ(json["runMode"], "full");
  EXPECT_EQ(json["clock"], "ticks");
  const long cpu = json["tests"]["cpu"]["score"], video = json["tests"]["video"]["score"],
             disk = json["tests"]["disk"]["score"];
  EXPECT_EQ(cpu, scoreShown(outcome.output, "Processor  Speed:"));
  // A six-digit video score loses its last digit under "Advice: ", as on the old chart.
  const std::string videoShown = std::to_string(scoreShown(outcome.output, "Video Card Speed:"));
  EXPECT_EQ(std::to_string(video).rfind(videoShown, 0), 0u) << video << " shown as " << videoShown;
  EXPECT_EQ(disk, scoreShown(outcome.output, "Hard Disk  Speed:"));
  const float overall =
      static_cast<float>(((video + disk) + cpu * 1.5) / static_cast<double>(2.7f));
  EXPECT_EQ(json["overall"].get<long>(), static_cast<long>(std::floor(overall)));
  const std::string advice = json["advice"];
  EXPECT_NE(outcome.output.find("Advice: " + advice), std::string::npos) << outcome.output;
}

TEST_F(ReportTest, EscapeAndFailuresWriteNoReport) {
  run("KELDORAN_REPORT=r.json", "-cpu", "\x1b");
  EXPECT_FALSE(reportExists());
  fs::create_directory(work_ / "drive" / "~KLDTMP~");
  const Outcome failed = run("KELDORAN_REPORT=r.json", "-hdisk", "");
  EXPECT_NE(failed.output.find("Run-Time error # 75 at line # 74"), std::string::npos)
      << failed.output;
  EXPECT_FALSE(reportExists());
}

TEST_F(ReportTest, AnUnwritableReportPathIsOneLineOnStandardErrorAndItsOwnExitStatus) {
  const Outcome outcome = run("KELDORAN_REPORT=/nonexistent-dir/r.json", "-cpu", "");
  EXPECT_EQ(outcome.exitStatus, 3);
  EXPECT_NE(outcome.errors.find("No such file or directory"), std::string::npos) << outcome.errors;
  EXPECT_NE(outcome.output.find("*** CPU Score:"), std::string::npos);
  ASSERT_FALSE(outcome.errors.empty());
  EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
  EXPECT_NE(outcome.errors.find("/nonexistent-dir/r.json"), std::string::npos) << outcome.errors;
}

}  // namespace
