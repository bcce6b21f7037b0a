#pragma once

#include <array>
#include <string_view>

namespace keldoran {

// Every KELDORAN_ variable keldoran reads, in the order its settings table reads them;
// keldoran-compare reads KELDORAN_HISTORY and hands them all to the runs it starts.
inline constexpr std::array<std::string_view, 10> kSettingNames = {
    "KELDORAN_DISPLAY", "KELDORAN_CLOCK",  "KELDORAN_DRIVE",       "KELDORAN_SCREENSHOT",
    "KELDORAN_REPORT",  "KELDORAN_RUNS",   "KELDORAN_MAX_SECONDS", "KELDORAN_MIN_SECONDS",
    "KELDORAN_HISTORY", "KELDORAN_PIXELS",
};

// Read inside the program's process by the helpers that tests and benchmarks preload into it.
inline constexpr std::array<std::string_view, 7> kPreloadedHelperVariables = {
    "KELDORAN_TEST_STOP_AFTER", "KELDORAN_SPIN_MICROSECONDS", "KELDORAN_SPIN_CLOCK",
    "KELDORAN_WORK_ROUNDS",     "KELDORAN_WORK_IN",           "KELDORAN_WAIT_MICROSECONDS",
    "KELDORAN_WAIT_FSYNC",
};

}  // namespace keldoran
