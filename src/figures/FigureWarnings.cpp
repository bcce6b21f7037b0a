#include "figures/FigureWarnings.h"

#include <cstdio>

#include "figures/Statistics.h"
#include "figures/Tick.h"

namespace keldoran {
namespace {

// One tick of the old timer, and half a tick more for the hundredths a reading is rounded to.
constexpr double kWithinOneTickSeconds = 1.5 * kTickSeconds;

std::string twoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string wholePercent(double fraction) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f%%", fraction * 100.0);
  return text;
}

// The load this run itself adds by the end: its one busy thread.
constexpr double kOwnLoad = 1.0;

std::optional<std::string> busyAt(const std::optional<double>& load, double ownLoad,
                                  unsigned coreCount, const char* when) {
  if (!load || coreCount == 0) return std::nullopt;
  if (*load - ownLoad <= static_cast<double>(coreCount) / 2.0) return std::nullopt;
  return "Machine busy: load " + twoDecimals(*load) + " on " + std::to_string(coreCount) +
         " cores at the " + when;
}

}  // namespace

std::vector<std::string> testWarnings(const TestFigures& figures) {
  std::vector<std::string> warnings;
  const std::string& name = figures.name;
  if (figures.onTickClock) {
    for (const double seconds : figures.elapsedSeconds) {
      if (seconds <= kWithinOneTickSeconds) {
        warnings.push_back(name +
                           ": ended within a tick, a ceiling; use KELDORAN_CLOCK=precise");
        break;
      }
    }
  }
  if (figures.scores.size() >= 2) {
    const double spread = statisticsOf(figures.scores).coefficientOfVariation;
    if (spread > kLargestQuietSpread)
      warnings.push_back(name + ": runs spread " + percentText(spread) + " (CV above 3%)");
  }
  if (figures.wallSeconds && figures.processorSeconds && *figures.wallSeconds > 0.0) {
    const double share = *figures.processorSeconds / *figures.wallSeconds;
    if (share < 1.0 - kLargestProcessorShortfall)
      warnings.push_back(name + ": processor shared (CPU time " + wholePercent(share) +
                         " of wall time)");
  }
  return warnings;
}

std::vector<std::string> machineWarnings(const MachineState& start, const MachineState& end,
                                         unsigned coreCount) {
  std::vector<std::string> warnings;
  if (auto line = busyAt(start.loadAverage1Minute, 0.0, coreCount, "start")) {
    warnings.push_back(*line);
  } else if (auto atEnd = busyAt(end.loadAverage1Minute, kOwnLoad, coreCount, "end")) {
    warnings.push_back(*atEnd);
  }
  for (const MachineState* state : {&start, &end}) {
    if (state->frequencyGovernor && *state->frequencyGovernor != "performance") {
      warnings.push_back("Frequency governor \"" + *state->frequencyGovernor +
                         "\", not \"performance\"");
      break;
    }
  }
  if (start.onBattery.value_or(false) || end.onBattery.value_or(false))
    warnings.push_back("On battery power");
  return warnings;
}

}  // namespace keldoran
