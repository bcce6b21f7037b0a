#pragma once

#include <optional>
#include <string>
#include <vector>

#include "figures/MachineState.h"

namespace keldoran {

// The spread of repeated runs above which a figure is called noise.
inline constexpr double kLargestQuietSpread = 0.03;
// How far the process's own processor time may fall short of the wall time it was measured in.
inline constexpr double kLargestProcessorShortfall = 0.05;

// One test's figures over the runs, as the warnings judge them.
struct TestFigures {
  std::string name;                    // as the summary names the test, "Processor"
  std::vector<double> scores;          // one per run
  std::vector<double> elapsedSeconds;  // one per run, by the clock the score came from
  bool onTickClock = false;
  // The processor test's timed work, summed over every repetition of every run.
  std::optional<double> wallSeconds;
  std::optional<double> processorSeconds;
};

// One short line for each reason the test's figure should not be trusted; none for figures that
// agree and were measured in full.
std::vector<std::string> testWarnings(const TestFigures& figures);

// One short line for each way the machine was not quiet at the start or the end of the run.
std::vector<std::string> machineWarnings(const MachineState& start, const MachineState& end,
                                         unsigned coreCount);

}  // namespace keldoran
