/*
 * Turns one test's figures, and the machine's state at start and end, into warning lines.
 * testWarnings runs its checks in a fixed order, and each check adds at most one line. Each helper
 * returns nothing when its check has nothing to say. runsAbove is shared by the checks on shares
 * and slowdowns; it counts only runs whose value is known.
 */
#include "figures/FigureWarnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "figures/Median.h"
#include "figures/Statistics.h"
#include "figures/Tick.h"

namespace keldoran {
namespace {

// One tick of the old timer, and half a tick more for the hundredths a reading is rounded to.
constexpr double kWithinOneTickSeconds = 1.5 * kTickSeconds;

std::string wholePercent(double fraction) {
  char text[64];
  // %.0f rounds, so 0.456 prints as "46%".
  std::snprintf(text, sizeof text, "%.0f%%", fraction * 100.0);
  return text;
}

// Of the runs whose share is known: how many took more than `limit`, and the largest of those.
struct RunsAbove {
  int judged = 0;
  int above = 0;
  double largest = 0.0;
};

RunsAbove runsAbove(const std::vector<std::optional<double>>& shares, double limit) {
  RunsAbove runs;
  for (const std::optional<double>& share : shares) {
    if (!share) continue;
    ++runs.judged;
    // A share exactly at the limit is not counted as above it.
    if (*share <= limit) continue;
    ++runs.above;
    runs.largest = std::max(runs.largest, *share);
  }
  return runs;
}

// " in 3 of 5 runs": which runs a line speaks of, when there were several.
std::string inRuns(const RunsAbove& runs) {
  return " in " + std::to_string(runs.above) + " of " + std::to_string(runs.judged) + " runs";
}

std::optional<std::string> otherProgramsLine(const TestFigures& figures) {
  const RunsAbove runs = runsAbove(figures.otherProcessorShares, kLargestQuietOtherShare);
  // With no known core count, no line is given even when runs were above the limit.
  if (runs.above == 0 || figures.coreCount == 0) return std::nullopt;
  const std::string cores =
      std::to_string(figures.coreCount) + (figures.coreCount == 1 ? " core" : " cores");
  // A largest share of 0.3 in 2 of 5 runs on 4 cores reads "other programs used 30% of 4 cores in
  // 2 of 5 runs".
  return figures.name + ": other programs used " + wholePercent(runs.largest) + " of " + cores +
         (runs.judged == 1 ? " during the test" : inRuns(runs));
}

std::optional<std::string> stealLine(const TestFigures& figures) {
  const RunsAbove runs = runsAbove(figures.stealShares, kLargestQuietStealShare);
  if (runs.above == 0) return std::nullopt;
  if (runs.judged == 1)
    return figures.name + ": steal " + wholePercent(runs.largest) +
           ": the hypervisor took the processor";
  return figures.name + ": steal " + wholePercent(runs.largest) + inRuns(runs) +
         ": taken by the hypervisor";
}

// Runs that nothing on the machine disturbed, yet took longer than the fastest of them: the
// processor itself ran slower (a host's other work on its core, or its clock).
std::optional<std::string> quietSlowdownLine(const TestFigures& figures) {
  // The three vectors are matched by run index, so any size mismatch skips the check.
  if (!figures.ownWorkAlone ||
      figures.elapsedSeconds.size() != figures.otherProcessorShares.size() ||
      figures.elapsedSeconds.size() != figures.stealShares.size())
    return std::nullopt;
  std::vector<double> quietSeconds;
  for (std::size_t run = 0; run < figures.elapsedSeconds.size(); ++run) {
    const auto& other = figures.otherProcessorShares[run];
    const auto& steal = figures.stealShares[run];
    if (other && steal && *other <= kLargestQuietOtherShare && *steal <= kLargestQuietStealShare)
      quietSeconds.push_back(figures.elapsedSeconds[run]);
  }
  // Two quiet runs are needed so the fastest has another run to compare against.
  if (quietSeconds.size() < 2) return std::nullopt;
  const double fastest = *std::min_element(quietSeconds.begin(), quietSeconds.end());
  if (!(fastest > 0.0)) return std::nullopt;
  std::vector<std::optional<double>> slowdowns;
  // With a fastest run of 2.0 s, a 2.3 s run gives 0.15. The fastest run gives 0 and still counts
  // among those judged.
  for (const double seconds : quietSeconds) slowdowns.emplace_back(seconds / fastest - 1.0);
  const RunsAbove runs = runsAbove(slowdowns, kLargestQuietRunSlowdown);
  if (runs.above == 0) return std::nullopt;
  return figures.name + ": " + wholePercent(runs.largest) + " slower in " +
         std::to_string(runs.above) + " of " + std::to_string(runs.judged) +
         " quiet runs: the processor slowed";
}

// A score to two significant digits with its thousands grouped: "410,000".
std::string roughly(double score) {
  // 412,345 gives log10 ≈ 5.6 and a unit of 10^4, so 41.23 rounds to 41, which becomes 410000.
  // Scores below 100 stay whole numbers.
  double rounded = std::round(score);
  if (rounded >= 100.0) {
    const double unit = std::pow(10.0, std::floor(std::log10(rounded)) - 1.0);
    rounded = std::round(rounded / unit) * unit;
  }
  std::string digits = std::to_string(static_cast<long long>(rounded));
  // Commas go in from the right, so each earlier position stays valid: "410000" becomes "410,000".
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// The widest jump between neighbouring sorted scores that leaves two runs or more on each side;
// on the tick clock a jump of one tick between the two runs is the clock's step, not a group.
std::optional<std::string> groupsLine(const TestFigures& figures) {
  const std::size_t count = figures.scores.size();
  // Two runs on each side of a jump need at least four scores.
  if (count < 4) return std::nullopt;
  std::vector<std::size_t> order(count);
  for (std::size_t index = 0; index < count; ++index) order[index] = index;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return figures.scores[a] < figures.scores[b]; });
  std::optional<std::size_t> widest;  // the last run of the lower group
  // Only jumps at least this factor count, and an equal factor replaces the earlier one, so the
  // later gap wins a tie.
  double widestFactor = kSmallestGroupFactor;
  // The bounds leave last + 1 runs below and count - last - 1 runs above, each at least 2. Five
  // scores try last = 1 and 2.
  for (std::size_t last = 1; last + 2 < count; ++last) {
    const double lower = figures.scores[order[last]];
    const double upper = figures.scores[order[last + 1]];
    if (!(lower > 0.0) || upper / lower < widestFactor) continue;
    widest = last;
    widestFactor = upper / lower;
  }
  if (!widest) return std::nullopt;
  // Elapsed times are read through the same sorted order, so they must match the scores run for
  // run.
  if (figures.onTickClock && figures.elapsedSeconds.size() == count &&
      std::fabs(figures.elapsedSeconds[order[*widest]] -
                figures.elapsedSeconds[order[*widest + 1]]) <= kWithinOneTickSeconds)
    return std::nullopt;
  std::vector<double> lower, upper;
  // Ranks follow ascending order, so both groups are already sorted for medianOfSorted.
  for (std::size_t rank = 0; rank < count; ++rank)
    (rank <= *widest ? lower : upper).push_back(figures.scores[order[rank]]);
  return figures.name + ": runs in two groups: " + std::to_string(lower.size()) + " near " +
         roughly(medianOfSorted(lower)) + ", " + std::to_string(upper.size()) + " near " +
         roughly(medianOfSorted(upper));
}

}  // namespace

std::vector<std::string> testWarnings(const TestFigures& figures) {
  std::vector<std::string> warnings;
  const std::string& name = figures.name;
  if (figures.onTickClock) {
    for (const double seconds : figures.elapsedSeconds) {
      // One too-short run is enough, and the break keeps it to one line.
      if (seconds <= kWithinOneTickSeconds) {
        warnings.push_back(name +
                           ": ended in one tick, too fast to time; use KELDORAN_CLOCK=precise");
        break;
      }
    }
  }
  if (figures.scores.size() >= 2) {
    // The coefficient of variation needs at least two scores.
    const double spread = statisticsOf(figures.scores).coefficientOfVariation;
    if (spread > kLargestQuietSpread)
      warnings.push_back(name + ": runs spread " + percentText(spread) + " (CV above 3%)");
  }
  if (auto line = groupsLine(figures)) warnings.push_back(std::move(*line));
  if (figures.wallSeconds && figures.processorSeconds && *figures.wallSeconds > 0.0) {
    // 0.7 s of CPU over 1 s of wall time reads "70%".
    const double share = *figures.processorSeconds / *figures.wallSeconds;
    if (share < 1.0 - kLargestProcessorShortfall)
      warnings.push_back(name + ": processor shared (CPU time " + wholePercent(share) +
                         " of wall time)");
  }
  if (auto line = otherProgramsLine(figures)) warnings.push_back(std::move(*line));
  if (auto line = stealLine(figures)) warnings.push_back(std::move(*line));
  if (auto line = quietSlowdownLine(figures)) warnings.push_back(std::move(*line));
  return warnings;
}

std::vector<std::string> machineWarnings(const MachineState& start, const MachineState& end) {
  std::vector<std::string> warnings;
  // Start is checked before end, and the break gives at most one line, naming the first governor
  // found that is not "performance". An unknown governor gives no line.
  for (const MachineState* state : {&start, &end}) {
    if (state->frequencyGovernor && *state->frequencyGovernor != "performance") {
      warnings.push_back("Frequency governor \"" + *state->frequencyGovernor +
                         "\", not \"performance\"");
      break;
    }
  }
  // An unknown battery state counts as not on battery.
  if (start.onBattery.value_or(false) || end.onBattery.value_or(false))
    warnings.push_back("On battery power");
  return warnings;
}

}  // namespace keldoran
