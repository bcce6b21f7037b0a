#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "figures/RunLimits.h"

namespace keldoran {

// Each reads a given value; an unset or empty setting takes its default from its row of the
// settings table, which is read through these too.

inline constexpr double kLongestMinimumSeconds = 3600.0;

// KELDORAN_RUNS: a whole number of runs from 1 to 1000.
std::optional<int> runCountSetting(std::string_view text);

// KELDORAN_RUNS=auto: repeat until every score is sure enough, within KELDORAN_MAX_SECONDS.
inline constexpr std::string_view kAutomaticRuns = "auto";
bool isAutomaticRunsSetting(std::string_view text);

inline constexpr int kLongestMaximumSeconds = 86400;
// KELDORAN_MAX_SECONDS: whole seconds from 1 to 86,400.
std::optional<int> maximumSecondsSetting(std::string_view text);

// KELDORAN_MIN_SECONDS: seconds above 0 and at most 3600, such as 1 or 0.5.
std::optional<double> minimumSecondsSetting(std::string_view text);

}  // namespace keldoran
