#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bench/MeasurementRule.h"

namespace keldoran {

// Where the screens go: chosen by the setting, else by what the host offers.
enum class DisplaySetting { Auto, Terminal, Window, None };

std::string_view nameOf(DisplaySetting display);

// How a terminal may show the graphics screen: the best it answers, a protocol, or cells.
enum class PixelSetting { Auto, Kitty, Sixel, Off };

std::string_view nameOf(PixelSetting pixels);
// Runs repeated until every score's interval lies within the target of its median.
struct AutomaticRuns {
  double targetFraction = 0.01;
  int minimumRuns = 5;
  double maximumSeconds = 300.0;  // no run starts that the last one's length would carry past it

  bool operator==(const AutomaticRuns&) const = default;
};

// The run's configuration, read once from the KELDORAN_* settings, typed.
struct RunConfiguration {
  std::filesystem::path startDirectory;  // where the program was started
  DisplaySetting display = DisplaySetting::Auto;
  MeasurementRule measurement;           // the clock and, on the precise clock, the minimum seconds
  int runs = 1;                          // the selected benchmark, repeated
  std::optional<AutomaticRuns> automaticRuns{};  // KELDORAN_RUNS=auto: in place of the fixed count
  std::filesystem::path drive;           // the host directory standing for the drive's root
  std::filesystem::path screenshotPath;  // empty: no picture of the graphics screen
  std::filesystem::path reportPath;      // empty: no report
  std::string history;                   // "off", a SQLite file, or empty for the default file
  PixelSetting pixels = PixelSetting::Auto;
};

}  // namespace keldoran
