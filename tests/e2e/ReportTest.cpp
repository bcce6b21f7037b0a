// The JSON report of the real binary, run headless the way a script would run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "ShellRun.h"

namespace {

namespace fs = std::filesystem;

using Outcome = keldoran::test::ShellOutcome;

// Fixture for the report tests: each test gets its own scratch directory with an empty drive
// folder, runs the binary through the shell there, and reads the report from r.json in that same
// directory.
class ReportTest : public ::testing::Test {
 protected:
  // The drive is given to the binary as the relative path "drive", so it must exist in the work
  // directory before any run; a setting naming a missing drive is refused with status 2.
  ReportTest() { fs::create_directories(work_ / "drive"); }

  // Runs keldoran in the work directory with the given environment and standard input bytes.
  Outcome run(const std::string& environment, const std::string& option, const std::string& input) {
    // The environment words go between env and the quoted binary, and the option is appended
    // unquoted, so an empty option means a full run. Relative paths such as r.json resolve inside
    // work_, where the shell runs.
    return keldoran::test::runShell(
        work_, "env KELDORAN_DRIVE=drive " + environment + " '" KELDORAN_BINARY "' " + option,
        input);
  }

  // Parsing throws on a missing or malformed file, so each caller asserts reportExists() first.
  nlohmann::json report() {
    std::ifstream input(work_ / "r.json");
    return nlohmann::json::parse(input);
  }

  bool reportExists() const { return fs::exists(work_ / "r.json"); }

  // Finds the first place the label is followed by one space and a whole number, optionally
  // negative. For example, "*** CPU Score: 1234" gives 1234. When the label is missing it returns
  // -999999, so the comparison fails and the output is printed.
  static long scoreShown(const std::string& output, const std::string& label) {
    std::smatch match;
    // Only '*' is escaped, because the labels used contain no other regex metacharacters.
    const std::regex pattern(std::regex_replace(label, std::regex(R"([*])"), R"(\*)") +
                             R"( (-?[0-9]+))");
    if (!std::regex_search(output, match, pattern)) return -999999;
    return std::stol(match[1]);
  }

  keldoran::test::ScratchDirectory scratch_;
  fs::path work_ = scratch_.path();
};

TEST_F(ReportTest, PreciseProcessorRunReportsTheScoreOnTheScreen) {
  const Outcome outcome = run("KELDORAN_REPORT=r.json KELDORAN_CLOCK=precise", "-cpu", "");
  ASSERT_EQ(outcome.exitStatus, 0);
  ASSERT_TRUE(reportExists()) << outcome.errors;
  const nlohmann::json json = report();
  EXPECT_EQ(json["formatVersion"], 5);
  EXPECT_EQ(json["runs"], 1);
  EXPECT_EQ(json["runMode"], "cpu");
  EXPECT_EQ(json["clock"], "precise");
  const auto& cpu = json["tests"]["cpu"];
  EXPECT_EQ(cpu["score"].get<long>(), scoreShown(outcome.output, "*** CPU Score:"));
  EXPECT_EQ(cpu["clock"], "precise");
  const double elapsed = cpu["elapsedSeconds"];
  // Under the precise clock the elapsed time is the precise time itself.
  EXPECT_DOUBLE_EQ(elapsed, cpu["preciseSeconds"].get<double>());
  // Repeats the score arithmetic step by step: the elapsed time rounded to float, 7000 divided by
  // it, rounded to float again, then multiplied by the double value of 1.2f and floored. For
  // example, 0.5 s gives 14000 × 1.2000000477 = 16800.0007, which floors to 16800.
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
  EXPECT_EQ(json["host"]["display"], "headless");
  // A processor test takes milliseconds: the precise clock repeats it up to the minimum second.
  EXPECT_GT(cpu["repetitions"].get<int>(), 1);
  // What other programs and the hypervisor took, read from the machine around a second's work.
  for (const char* share : {"otherProcessorShare", "stealShare"}) {
    // samples[0] is the only run's sample; each share is a fraction of the whole, so it must lie
    // in [0, 1].
    const auto& value = cpu["samples"][0][share];
    ASSERT_TRUE(value.is_number()) << share << ": " << value;
    EXPECT_GE(value.get<double>(), 0.0) << share;
    EXPECT_LE(value.get<double>(), 1.0) << share;
  }
  const std::string measured = json["measured"];
  // rfind at position 0 is a starts-with test; the rest of the text may vary.
  EXPECT_EQ(
      measured.rfind("precise clock (fastest repetition, at least 1 s); display headless;", 0), 0u)
      << measured;
}

TEST_F(ReportTest, ThreeRunsGiveThreeValuesPerScoreAndTheMedianIsTheMiddleOne) {
  // KELDORAN_MIN_SECONDS=0.05 keeps three full runs short. The "x" on standard input is the key
  // the results chart waits for.
  const Outcome outcome =
      run("KELDORAN_REPORT=r.json KELDORAN_RUNS=3 KELDORAN_CLOCK=precise KELDORAN_MIN_SECONDS=0.05",
          "", "x");
  ASSERT_EQ(outcome.exitStatus, 0);
  ASSERT_TRUE(reportExists()) << outcome.errors;
  const nlohmann::json json = report();
  EXPECT_EQ(json["runs"], 3);
  for (const char* test : {"cpu", "video", "disk"}) {
    const auto& entry = json["tests"][test];
    std::vector<double> values = entry["values"];
    ASSERT_EQ(values.size(), 3u) << test;
    std::sort(values.begin(), values.end());
    // Once the three values are sorted, index 1 is the median, and the score must be that median
    // rather than a mean.
    EXPECT_EQ(entry["median"].get<double>(), values[1]) << test;
    EXPECT_EQ(entry["score"].get<double>(), values[1]) << test;
    EXPECT_EQ(entry["minimum"].get<double>(), values[0]) << test;
    EXPECT_EQ(entry["maximum"].get<double>(), values[2]) << test;
  }
  // The chart shows the last run.
  const long lastCpu = json["tests"]["cpu"]["values"][2].get<long>();
  // The values are in run order, so index 2 is the last run, which is the one the chart shows.
  EXPECT_EQ(scoreShown(outcome.output, "Processor  Speed:"), lastCpu);
  std::vector<double> overall = json["overallStatistics"]["values"];
  ASSERT_EQ(overall.size(), 3u);
  std::sort(overall.begin(), overall.end());
  EXPECT_EQ(json["overall"].get<double>(), overall[1]);
  // The summary after the chart: what was measured, and each median with its interval and the
  // last run's score.
  const auto grouped = [](long score) {
    const std::string digits = std::to_string(score);
    std::string text;
    for (std::size_t at = 0; at < digits.size(); ++at) {
      if (at > 0 && (digits.size() - at) % 3 == 0) text += ',';
      text += digits[at];
    }
    return text;
  };
  const auto& cpu = json["tests"]["cpu"];
  // The interval as a ±, or by its ends where one side is much the longer.
  const std::string cpuLine = "\nProcessor  Speed: " + grouped(cpu["median"].get<long>());
  // Three runs hold the median with 75 %, and the line says so.
  const std::string ends = " (75 %: " + grouped(cpu["interval"]["lower"].get<long>()) + "\u2013" +
                           grouped(cpu["interval"]["upper"].get<long>()) + "; ";
  // Either summary form passes: a median followed by ± and a percentage with the 75 % note, or the
  // interval written as lower–upper with an en dash.
  EXPECT_TRUE((outcome.output.find(cpuLine + " \u00b1 ") != std::string::npos &&
               outcome.output.find("% (75 % interval; median of 3 runs") != std::string::npos) ||
              outcome.output.find(cpuLine + ends) != std::string::npos)
      << outcome.output;
  // Whichever form is used, the line ends by naming the run count and the last run's score,
  // grouped the same way.
  EXPECT_NE(outcome.output.find("median of 3 runs; last run " + grouped(lastCpu) + ")\n"),
            std::string::npos)
      << outcome.output;
  // Every run's repetitions, the video test's phases, and the machine's state around the runs.
  for (const char* test : {"cpu", "video", "disk"}) {
    const auto& samples = json["tests"][test]["samples"];
    ASSERT_EQ(samples.size(), 3u) << test;
    EXPECT_GE(samples[0]["repetitionSeconds"].size(), 1u) << test;
    EXPECT_GT(samples[0]["wallSeconds"].get<double>(), 0.0) << test;
    EXPECT_GT(samples[0]["processorSeconds"].get<double>(), 0.0) << test;
    // A run shorter than the machine's counts can tell gets null, never a guess.
    EXPECT_TRUE(samples[0]["otherProcessorShare"].is_number() ||
                samples[0]["otherProcessorShare"].is_null())
        << test;
    EXPECT_TRUE(json["tests"][test]["interval"].is_object()) << test;
  }
  // Each video sample records eight phase times; the third run is checked.
  EXPECT_EQ(json["tests"]["video"]["samples"][2]["phaseSeconds"].size(), 8u);
  EXPECT_TRUE(json["machineAtStart"]["loadAverage1Minute"].is_number());
  EXPECT_TRUE(json["machineAtEnd"]["memoryTotalKibibytes"].is_number());
  // The summary's Measured line repeats the report's "measured" text word for word.
  EXPECT_NE(outcome.output.find("\nMeasured: " + json["measured"].get<std::string>() + "\n"),
            std::string::npos)
      << outcome.output;
  // Headless: no progress line between runs in the output.
  EXPECT_EQ(outcome.output.find("Run 1 of 3"), std::string::npos) << outcome.output;
}

TEST_F(ReportTest, ABadRunCountOrMinimumIsOneLineOnStandardErrorAndANonZeroStatus) {
  for (const char* setting :
       {"KELDORAN_RUNS=0", "KELDORAN_RUNS=abc", "KELDORAN_RUNS=3x", "KELDORAN_MIN_SECONDS=0",
        "KELDORAN_MIN_SECONDS=-1", "KELDORAN_MIN_SECONDS=fast", "KELDORAN_RUNS=automatic",
        "KELDORAN_MAX_SECONDS=0", "KELDORAN_MAX_SECONDS=86401", "KELDORAN_MAX_SECONDS=1.5"}) {
    // Each bad value must stop the run before anything is measured, so no report is written.
    const Outcome outcome = run(std::string("KELDORAN_REPORT=r.json ") + setting, "-cpu", "");
    EXPECT_NE(outcome.exitStatus, 0) << setting;
    EXPECT_TRUE(outcome.output.empty()) << setting << ": " << outcome.output;
    // The only newline must be the last character. Empty errors would also pass this check (npos
    // equals size()-1 for an empty string), which is why the setting is also searched for on the
    // next line.
    EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
    EXPECT_NE(outcome.errors.find(setting), std::string::npos) << outcome.errors;
    EXPECT_FALSE(reportExists()) << setting;
  }
}

TEST_F(ReportTest, FullRunReportsAllThreeTestsTheOverallScoreAndTheAdvice) {
  const Outcome outcome = run("KELDORAN_REPORT=r.json", "", "x");
  ASSERT_EQ(outcome.exitStatus, 0);
  ASSERT_TRUE(reportExists()) << outcome.errors;
  const nlohmann::json json = report();
  EXPECT_EQ(json["runMode"], "full");
  EXPECT_EQ(json["clock"], "ticks");
  // The default clock is ticks; the scores are read as whole numbers.
  const long cpu = json["tests"]["cpu"]["score"], video = json["tests"]["video"]["score"],
             disk = json["tests"]["disk"]["score"];
  EXPECT_EQ(cpu, scoreShown(outcome.output, "Processor  Speed:"));
  // A six-digit video score loses its last digit under "Advice: ", as on the old chart.
  const std::string videoShown = std::to_string(scoreShown(outcome.output, "Video Card Speed:"));
  // The shown video figure must be a prefix of the real score. For example, 123456 may be shown as
  // 12345.
  EXPECT_EQ(std::to_string(video).rfind(videoShown, 0), 0u) << video << " shown as " << videoShown;
  EXPECT_EQ(disk, scoreShown(outcome.output, "Hard Disk  Speed:"));
  // The overall score weights the processor by 1.5, divides by the double value of 2.7f, rounds to
  // float and floors. For example, cpu 100, video 200 and disk 300 give 650 / 2.7 = 240.74, which
  // becomes 240.
  const float overall =
      static_cast<float>(((video + disk) + cpu * 1.5) / static_cast<double>(2.7f));
  EXPECT_EQ(json["overall"].get<long>(), static_cast<long>(std::floor(overall)));
  const std::string advice = json["advice"];
  EXPECT_NE(outcome.output.find("Advice: " + advice), std::string::npos) << outcome.output;
}

TEST_F(ReportTest, EscapeAndFailuresWriteNoReport) {
  // An escape byte on standard input aborts the processor test.
  run("KELDORAN_REPORT=r.json", "-cpu", "\x1b");
  EXPECT_FALSE(reportExists());
  // A folder at the disk test's scratch name makes that test stop with error 75, the same failure
  // screen shown elsewhere.
  fs::create_directory(work_ / "drive" / "~KLDTMP~");
  const Outcome failed = run("KELDORAN_REPORT=r.json", "-hdisk", "");
  EXPECT_NE(failed.output.find("Run-Time error # 75 at line # 74"), std::string::npos)
      << failed.output;
  EXPECT_FALSE(reportExists());
}

// A folder that is there but takes no file (even for root) is found only by writing.
TEST_F(ReportTest, AnUnwritableReportPathIsOneLineOnStandardErrorAndItsOwnExitStatus) {
  // /proc exists as a directory, so the pre-run check passes. Only the write at the end fails,
  // which is why the score is still shown and the status is 3, not 2.
  const Outcome outcome = run("KELDORAN_REPORT=/proc/r.json", "-cpu", "");
  EXPECT_EQ(outcome.exitStatus, 3);
  EXPECT_NE(outcome.output.find("*** CPU Score:"), std::string::npos);
  ASSERT_FALSE(outcome.errors.empty());
  EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
  EXPECT_NE(outcome.errors.find("/proc/r.json"), std::string::npos) << outcome.errors;
}

TEST_F(ReportTest, AReaderThatHasGoneCostsNeitherTheReportNorTheRun) {
  // The reader, true, exits at once, so the binary's output goes to a pipe nobody reads. The
  // pipeline's status is true's, so echo $? writes the binary's own status to a file.
  keldoran::test::runShell(work_,
                              "(env KELDORAN_DRIVE=drive KELDORAN_REPORT=r.json '" KELDORAN_BINARY
                              "' -cpu; echo $? > status) | true",
                              "");
  // Status 0 means losing the reader did not fail the run.
  EXPECT_EQ(keldoran::test::ScratchDirectory::contentOf(work_ / "status"), "0\n");
  ASSERT_TRUE(reportExists());
  EXPECT_EQ(report()["runMode"], "cpu");
}

}  // namespace
