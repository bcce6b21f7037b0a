// How well the change points find a shift of level, and how rarely they find one where none is:
// synthetic series from our own deviates, each case many times, and the time for 1000 runs.
// With --series FILE it reads a recorded series instead (a score and 1 if it warned, a line
// each) and prints its changes, one line each: "change LAST FIRST EARLIEST LATEST RATIO".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SyntheticSeries.h"
#include "figures/ChangePoints.h"

namespace keldoran {
namespace {

using test::DeterministicDeviates;
using test::SeriesShape;
using test::syntheticSeries;

// The threshold keldoran-compare reports changes beyond unless told otherwise.
constexpr ChangePointRules kRules{0.02};
// A change counts as found when its first run after lies within this many runs of the true shift,
// so a shift at run 20 is found by a change at run 18 through 22.
constexpr std::size_t kFoundWithinRuns = 2;

// One noise case: the series it generates, how many runs each has, and its name in the table and
// goals. A nonzero slowedShare marks the case as slowed and selects looser goals.
struct Noise {
  const char* name;
  double cv;
  double slowedShare;
  std::size_t runs;
  std::size_t series;  // series per case
};

// Both are shares of the case's series, from 0 to 1, not of the series where a change was found.
struct Counts {
  double foundShare = 0.0;
  double exactShare = 0.0;
};

// Takes the larger minus the smaller so the unsigned difference cannot wrap.
std::size_t distance(std::size_t left, std::size_t right) {
  return left > right ? left - right : right - left;
}

// Each series shifted at its own place in its middle half, half of them slower, half faster.
Counts shiftsFound(const Noise& noise, double shift, std::uint64_t seed) {
  DeterministicDeviates deviates(seed);
  std::size_t found = 0, exact = 0;
  for (std::size_t series = 0; series < noise.series; ++series) {
    SeriesShape shape{noise.runs, noise.cv, noise.slowedShare};
    // For 50 runs this is 12 plus a value from 0 to 24, so the shift falls at run 12 through 36.
    // It needs at least 2 runs, or the modulo divides by zero.
    shape.shiftAt = noise.runs / 4 + deviates.next() % (noise.runs / 2);
    // Alternate series get factors on either side of 1, so a 0.05 shift gives 0.95 and 1.05.
    shape.shiftFactor = series % 2 == 0 ? 1.0 - shift : 1.0 + shift;
    const SeriesChanges changes = changePointsOf(syntheticSeries(shape, deviates), kRules);
    // Only the first change inside the window is judged. If it is off by one, a later exact change
    // does not count as exact.
    const auto near = std::find_if(
        changes.changes.begin(), changes.changes.end(), [&](const ChangePoint& change) {
          return distance(change.firstRunAfter, shape.shiftAt) <= kFoundWithinRuns;
        });
    if (near == changes.changes.end()) continue;
    ++found;
    if (near->firstRunAfter == shape.shiftAt) ++exact;
  }
  return {static_cast<double>(found) / static_cast<double>(noise.series),
          static_cast<double>(exact) / static_cast<double>(noise.series)};
}

double falseChangesPer1000Runs(const Noise& noise, std::size_t runs, std::uint64_t seed) {
  DeterministicDeviates deviates(seed);
  std::size_t changes = 0;
  // Keeps the total number of runs close to the case's own, so 2000 series of 50 become 5000
  // series of 20, 100,000 runs either way.
  const std::size_t series = noise.series * noise.runs / runs;
  for (std::size_t index = 0; index < series; ++index) {
    const SeriesShape shape{runs, noise.cv, noise.slowedShare};
    changes += changePointsOf(syntheticSeries(shape, deviates), kRules).changes.size();
  }
  // Changes per run, scaled to 1000: 3 changes in 100,000 runs give 0.03.
  return 1000.0 * static_cast<double>(changes) / static_cast<double>(series * runs);
}

// Best of five analyses of one fixed 1000-run series with a 5 % step at run 400. It aborts if
// nothing is found, so no timing of an analysis that failed is reported.
double millisecondsFor1000Runs() {
  DeterministicDeviates deviates(1000);
  SeriesShape shape{1000, 0.01, 0.05};
  shape.shiftAt = 400;
  shape.shiftFactor = 0.95;
  const std::vector<SeriesRun> runs = syntheticSeries(shape, deviates);
  double best = 1e300;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto start = std::chrono::steady_clock::now();
    const SeriesChanges changes = changePointsOf(runs, kRules);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (changes.changes.empty()) std::abort();
    best = std::min(best, took.count());
  }
  return best;
}

std::string percent(double share) {
  char text[16];
  // The doubled percent sign prints a single one: 0.875 gives "87.5 %".
  std::snprintf(text, sizeof text, "%.1f %%", 100.0 * share);
  return text;
}

int printChangesOfRecordedSeries(const char* path) {
  std::ifstream in(path);
  std::vector<SeriesRun> runs;
  double score = 0.0;
  int warned = 0;
  while (in >> score >> warned) runs.push_back({score, warned != 0});
  if (runs.empty()) {
    std::fprintf(stderr, "changes_bench: no runs in %s\n", path);
    return 2;
  }
  const SeriesChanges found = changePointsOf(runs, kRules);
  std::printf("runs %zu noise %.4f warned-runs-fitted %d\n", runs.size(), found.noiseFraction,
              found.warnedRunsFitted ? 1 : 0);
  for (const ChangePoint& change : found.changes)
    std::printf("change %zu %zu %zu %zu %.4f\n", change.lastRunBefore, change.firstRunAfter,
                change.earliestLastRunBefore, change.latestFirstRunAfter, change.ratio);
  return 0;
}

struct Goal {
  std::string name;
  double value;
  // A least of -1.0 means the value must be at most 1.0; zero is a minimum.
  double least;  // or, when negative, minus the most
};

}  // namespace
}  // namespace keldoran

int main(int argumentCount, char** arguments) {
  using namespace keldoran;
  // Only exactly this two-argument form reads a file; any other arguments run the synthetic cases.
  if (argumentCount == 3 && std::string(arguments[1]) == "--series")
    return printChangesOfRecordedSeries(arguments[2]);
  const Noise cases[] = {
      {"CV 1 %", 0.01, 0.0, 50, 2000},
      {"CV 1 %, 5 % of runs slowed 3-30 %", 0.01, 0.05, 50, 2000},
      {"CV 3 %, slowed runs, n = 200", 0.03, 0.05, 200, 500},
  };
  std::vector<Goal> goals;
  std::printf(
      "| noise | 3 %% shift found | 5 %% | 10 %% | 5 %% located exactly | "
      "false changes per 1000 runs without a shift |\n|---|---|---|---|---|---|\n");
  // Pre-incremented before every measurement, so each one has its own seed. Adding a measurement
  // shifts the seeds of all that follow.
  std::uint64_t seed = 38;
  for (const Noise& noise : cases) {
    const Counts three = shiftsFound(noise, 0.03, ++seed);
    const Counts five = shiftsFound(noise, 0.05, ++seed);
    const Counts ten = shiftsFound(noise, 0.10, ++seed);
    const double falseRate = falseChangesPer1000Runs(noise, noise.runs, ++seed);
    // Cuts to_string's six decimals down to four characters: 0.333333 becomes "0.33".
    std::string falseText = std::to_string(falseRate).substr(0, 4);
    const bool slowed = noise.slowedShare > 0.0;
    double falseAt20 = 0.0;
    // The 20-run rate is measured only for the slowed 50-run case, the one that gets its own goal.
    if (slowed && noise.runs == 50) {
      falseAt20 = falseChangesPer1000Runs(noise, 20, ++seed);
      falseText += " (" + std::to_string(falseAt20).substr(0, 4) + " at n = 20)";
    }
    std::printf("| %s | %s | %s | %s | %s | %s |\n", noise.name, percent(three.foundShare).c_str(),
                percent(five.foundShare).c_str(), percent(ten.foundShare).c_str(),
                percent(five.exactShare).c_str(), falseText.c_str());
    const std::string name = noise.name;
    if (noise.runs == 50) {
      goals.push_back({name + ": 3 % found", three.foundShare, slowed ? 0.80 : 0.90});
      goals.push_back({name + ": 5 % found", five.foundShare, slowed ? 0.95 : 0.99});
      goals.push_back({name + ": 10 % found", ten.foundShare, slowed ? 0.98 : 0.99});
      goals.push_back({name + ": 5 % located exactly", five.exactShare, 0.85});
      goals.push_back({name + ": false per 1000 runs", falseRate, slowed ? -1.0 : -0.5});
      if (slowed) goals.push_back({name + ": false per 1000 runs at n = 20", falseAt20, -2.0});
    } else {
      goals.push_back({name + ": 5 % found", five.foundShare, 0.75});
      goals.push_back({name + ": 10 % found", ten.foundShare, 0.95});
      goals.push_back({name + ": false per 1000 runs", falseRate, -1.0});
    }
  }
  const double milliseconds = millisecondsFor1000Runs();
  std::printf("\n1000 runs analysed in %.1f ms\n", milliseconds);
  goals.push_back({"1000 runs analysed, ms", milliseconds, -200.0});

  std::printf("\nGoals (a change counts as found within +-%zu runs of the truth):\n",
              kFoundWithinRuns);
  bool allHold = true;
  for (const Goal& goal : goals) {
    // A negative least flips the test to an upper bound on the value.
    const bool holds = goal.least >= 0 ? goal.value >= goal.least : goal.value <= -goal.least;
    allHold = allHold && holds;
    std::printf("  %-58s %8.3f  %s %6.3f  %s\n", goal.name.c_str(), goal.value,
                goal.least >= 0 ? ">=" : "<=", goal.least >= 0 ? goal.least : -goal.least,
                holds ? "holds" : "MISSED");
  }
  // Exits 1 if any goal was missed, even though every row and goal has been printed.
  return allHold ? 0 : 1;
}
