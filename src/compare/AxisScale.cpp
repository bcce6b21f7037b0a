#include "compare/AxisScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace keldoran {
namespace {

// The smallest step of 1, 2 or 5 times a power of ten that is at least `least`.
double readableStepAtLeast(double least) {
  const double power = std::pow(10.0, std::floor(std::log10(least)));
  for (const double multiple : {1.0, 2.0, 5.0})
    if (multiple * power >= least * (1 - 1e-12)) return multiple * power;
  return 10.0 * power;
}

}  // namespace

AxisScale readableAxis(double lowest, double highest, int mostSteps) {
  if (lowest > highest) std::swap(lowest, highest);
  const bool fromZero = lowest >= 0 && (lowest <= highest / 2 || lowest == highest);
  const double low = fromZero ? 0.0 : lowest;
  double span = highest - low;
  if (!(span > 0)) span = std::max(std::abs(highest), 1.0);
  double step = readableStepAtLeast(span / mostSteps);
  // Rounding both ends out to whole steps may add one: then the next readable step is taken.
  while (true) {
    const double bottom = std::floor(low / step) * step;
    double top = std::ceil(highest / step) * step;
    if (top <= bottom) top = bottom + step;
    if ((top - bottom) / step <= mostSteps + 1e-9) return {bottom, top, step};
    step = readableStepAtLeast(step * 1.5);
  }
}

std::string axisLabel(const AxisScale& axis, double value) {
  const int decimals =
      axis.step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(axis.step) - 1e-9));
  char text[320];  // the largest double in fixed notation, never cut short
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

bool spansADecade(double lowest, double highest) {
  return lowest > 0 && highest >= 10 * lowest;
}

std::vector<double> logAxisTicks(double lowest, double highest) {
  std::vector<double> ticks;
  for (double power = std::pow(10.0, std::floor(std::log10(lowest)));; power *= 10) {
    for (const double multiple : {1.0, 2.0, 5.0}) {
      const double tick = multiple * power;
      if (tick <= lowest * (1 + 1e-12)) ticks.clear();  // the last tick at or below starts it
      ticks.push_back(tick);
      if (tick >= highest * (1 - 1e-12)) return ticks;
    }
  }
}

}  // namespace keldoran
