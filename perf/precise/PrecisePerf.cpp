// Five precise runs of each single test of the real program, headless, the disk on a tmpfs drive:
// how much the scores vary from run to run (goal: a coefficient of variation below 3%), and the
// precise processor score beside the tick clock's ceiling measured in the same run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "base/Verify.h"
#include "bench/ScoreFormulas.h"
#include "figures/Statistics.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;

constexpr int kRunsPerTest = 5;
constexpr double kGoalPercent = 3.0;

// tmpfs when the machine has one, for the drive and the reports.
fs::path tmpfsOrTemporary() {
  return fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// One run of the program; the score its report holds for `test`.
double scoreOfOneRun(const fs::path& scratch, const std::string& option, const std::string& test,
                     const std::string& clock) {
  const fs::path report = scratch / "report.json";
  fs::remove(report);
  const std::string command =
      "cd '" + scratch.string() + "' && env KELDORAN_CLOCK=" + clock +
      " KELDORAN_DISPLAY=none KELDORAN_DRIVE=. KELDORAN_REPORT=report.json '" + KELDORAN_BINARY +
      "' " + option + " </dev/null >/dev/null";
  const int status = std::system(command.c_str());
  verify(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the measured run completes");
  std::ifstream input(report);
  return nlohmann::json::parse(input)["tests"][test]["score"].get<double>();
}

void reportSpread(benchmark::State& state, const std::string& test,
                  const std::vector<double>& scores) {
  const Statistics statistics = statisticsOf(scores);
  state.counters["medianScore"] = statistics.median;
  state.counters["cvPercent"] = statistics.coefficientOfVariation * 100.0;
  state.counters["goalPercent"] = kGoalPercent;
  std::printf("%s: scores", test.c_str());
  for (const double score : scores) std::printf(" %.0f", score);
  std::printf("; %s, goal CV < %.0f%%: %s\n", medianAndSpreadText(statistics).c_str(), kGoalPercent,
              statistics.coefficientOfVariation * 100.0 < kGoalPercent ? "met" : "NOT met");
}

void preciseRuns(benchmark::State& state, const std::string& option, const std::string& test) {
  const test::ScratchDirectory scratch(tmpfsOrTemporary());
  std::vector<double> scores;
  for (auto _ : state) {
    scores.clear();
    for (int run = 0; run < kRunsPerTest; ++run)
      scores.push_back(scoreOfOneRun(scratch.path(), option, test, "precise"));
  }
  reportSpread(state, test, scores);
  if (test != "cpu") return;
  // The baselines: the ceiling of a run inside one tick, and what the tick clock gives this
  // machine.
  const double ceiling = cpuScore(static_cast<float>(kTickSeconds));
  const double tickScore = scoreOfOneRun(scratch.path(), option, test, "ticks");
  const double median = statisticsOf(scores).median;
  state.counters["tickCeiling"] = ceiling;
  state.counters["tickClockScore"] = tickScore;
  state.counters["ratioToTickCeiling"] = median / ceiling;
  std::printf(
      "%s: precise median %.0f, tick ceiling %.0f (tick clock run %.0f), ratio %.2f, goal above "
      "the tick ceiling: %s\n",
      test.c_str(), median, ceiling, tickScore, median / ceiling,
      median > ceiling ? "met" : "NOT met");
}

void preciseProcessorRuns(benchmark::State& state) {
  preciseRuns(state, "-cpu", "cpu");
}
void preciseVideoRuns(benchmark::State& state) {
  preciseRuns(state, "-video", "video");
}
void preciseDiskRunsOnTmpfs(benchmark::State& state) {
  preciseRuns(state, "-hdisk", "disk");
}

BENCHMARK(preciseProcessorRuns)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(preciseVideoRuns)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(preciseDiskRunsOnTmpfs)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace keldoran

BENCHMARK_MAIN();
