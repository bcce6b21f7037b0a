#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "figures/MachineState.h"

namespace keldoran {

// The spread of repeated runs above which a figure is called noise.
inline constexpr double kLargestQuietSpread = 0.03;
// How far the process's own processor time may fall short of the wall time it was measured in.
inline constexpr double kLargestProcessorShortfall = 0.05;
// The shares of all the cores that other programs, and the hypervisor, may take during a run of a
// test before the run is called disturbed.
inline constexpr double kLargestQuietOtherShare = 0.25;
inline constexpr double kLargestQuietStealShare = 0.05;
// How much longer than the fastest quiet run a quiet run of the processor's own work may take
// before the processor itself is called slowed.
inline constexpr double kLargestQuietRunSlowdown = 0.10;
// Runs whose sorted values jump by this factor or more, with two runs or more on each side, fall
// into two groups.
inline constexpr double kSmallestGroupFactor = 1.3;

// The most warnings one list of a report holds: a test gives at most six, the machine two, and the
// rest is room for kinds to come. A report holding more is not one the program wrote.
inline constexpr std::size_t kMostWarnings = 32;

// One test's figures over the runs, as the warnings judge them.
struct TestFigures {
  std::string name;                    // as the summary names the test, "Processor"
  std::vector<double> scores;          // one per run
  std::vector<double> elapsedSeconds;  // one per run, by the clock the score came from
  bool onTickClock = false;
  // The timed work is the program's own computing alone, repeated on a fine clock, so that a run
  // takes longer only when something slows the processor.
  bool ownWorkAlone = false;
  // The processor test's timed work, summed over every repetition of every run.
  std::optional<double> wallSeconds;
  std::optional<double> processorSeconds;
  // Each run's shares of the cores that other programs and the hypervisor took while it ran, in
  // the order of `scores`; empty where the host did not say.
  std::vector<std::optional<double>> otherProcessorShares;
  std::vector<std::optional<double>> stealShares;
  unsigned coreCount = 0;  // the cores the shares are of
};

// One short line for each reason the test's figure should not be trusted; none for figures that
// agree and were measured in full.
std::vector<std::string> testWarnings(const TestFigures& figures);

// One short line for each way the machine was set up against the figures at the start or the end
// of the run. What other programs took is judged per test, from what was measured in its runs.
std::vector<std::string> machineWarnings(const MachineState& start, const MachineState& end);

}  // namespace keldoran
