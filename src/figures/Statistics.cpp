/*
 * Summarises repeated runs: statisticsOf keeps the values in their given order, and takes the
 * median, ends and coefficient of variation from a sorted copy; the text functions print them for
 * a report line.
 */
#include "figures/Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "figures/Median.h"

namespace keldoran {

Statistics statisticsOf(std::span<const double> values) {
  Statistics statistics;
  statistics.values.assign(values.begin(), values.end());
  if (values.empty()) return statistics;
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  statistics.median = medianOfSorted(sorted);
  statistics.minimum = sorted.front();
  statistics.maximum = sorted.back();
  // A single value has no spread, so its coefficient of variation stays 0.
  if (sorted.size() < 2) return statistics;
  double sum = 0.0;
  for (const double value : sorted) sum += value;
  const double mean = sum / static_cast<double>(sorted.size());
  // A mean of 0 would divide by zero below, so the coefficient of variation stays 0.
  if (mean == 0.0) return statistics;
  double squares = 0.0;
  for (const double value : sorted) squares += (value - mean) * (value - mean);
  // This is the sample deviation, over n − 1: for the values 9 and 11 the mean is 10, the squares
  // sum to 2, the deviation is √2 ≈ 1.414, and the CV is 14.1%.
  const double deviation = std::sqrt(squares / static_cast<double>(sorted.size() - 1));
  statistics.coefficientOfVariation = deviation / std::fabs(mean);
  return statistics;
}

std::string percentText(double fraction) {
  char text[320];  // the largest double in fixed notation, never cut short
  std::snprintf(text, sizeof text, "%.1f%%", fraction * 100.0);
  return text;
}

std::string medianAndSpreadText(const Statistics& statistics) {
  char median[32];
  // %.15g prints at most 15 significant digits with no trailing zeros, so 635009 prints as it is.
  std::snprintf(median, sizeof median, "%.15g", statistics.median);
  return std::string("median ") + median + ", CV " + percentText(statistics.coefficientOfVariation);
}

}  // namespace keldoran
