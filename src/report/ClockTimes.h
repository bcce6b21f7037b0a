#pragma once

#include <optional>
#include <vector>

#include "base/Workload.h"
#include "report/Report.h"

namespace keldoran {

// Which of a run's repetition clocks is read: its processor time or its monotonic (wall) time.
using RepetitionClock = std::vector<double> ReportedSamples::*;

inline constexpr RepetitionClock kWorkClock = &ReportedSamples::repetitionProcessorSeconds;
inline constexpr RepetitionClock kWallClock = &ReportedSamples::repetitionWallSeconds;

// Each run's time of the score on the clock: its test's fastest repetition, the overall's the
// three tests' summed; none when any run did not keep that clock.
std::optional<std::vector<double>> runTimesOf(const Report& report, ScoreKind score,
                                              RepetitionClock clock);

// Each run's rate on the clock (one over its time), so that larger is faster as with scores.
std::optional<std::vector<double>> runRatesOf(const Report& report, ScoreKind score,
                                              RepetitionClock clock);

}  // namespace keldoran
