#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bench/MeasurementRule.h"
#include "history/HistoryPlace.h"
#include "host/terminal/PixelChoice.h"

namespace keldoran {

// Where the screens go: chosen by the setting, else by what the host offers.
enum class DisplaySetting { Auto, Terminal, Window, None };

std::string_view nameOf(DisplaySetting display);

// Runs repeated until every score's interval lies within the target of its median.
struct AutomaticRuns {
  double targetFraction = 0.01;
  int minimumRuns = 5;
  double maximumSeconds = 0.0;  // KELDORAN_MAX_SECONDS: no run starts that would end past it

  bool operator==(const AutomaticRuns&) const = default;
};

// What the environment says beyond the settings, handed to the back-ends that need it.
struct HostVariables {
  std::string term;            // TERM: the report's display detail; a multiplexer's name
  std::string colourTerm;      // COLORTERM: whether the terminal takes 24-bit colours
  std::string tmux;            // TMUX and STY: a multiplexer stands in between
  std::string screenSession;   // STY
  std::string display;         // DISPLAY and WAYLAND_DISPLAY: where the window system is
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string dataHome;        // XDG_DATA_HOME and HOME: where the history's default file lies
  std::string home;            // HOME
};

// The run's configuration, read once from the environment (readRunConfiguration), typed. A
// setting's default is its row of the settings table alone: the values below are what nothing
// was read into.
struct RunConfiguration {
  std::filesystem::path startDirectory;  // where the program was started
  HostVariables host;
  DisplaySetting display = DisplaySetting::Auto;
  MeasurementRule measurement;  // the clock and, on the precise clock, the minimum seconds
  int runs = 0;                 // the selected benchmark, repeated; below 1 runs once
  std::optional<AutomaticRuns> automaticRuns{};  // KELDORAN_RUNS=auto: in place of the fixed count
  std::filesystem::path drive;           // the host directory standing for the drive's root
  std::filesystem::path screenshotPath;  // empty: no picture of the graphics screen
  std::filesystem::path reportPath;      // empty: no report
  HistoryPlace history;                  // where completed runs are recorded; unread: off
  PixelChoice pixels = PixelChoice::Auto;
};

}  // namespace keldoran
