#pragma once

#include <span>
#include <string>
#include <vector>

namespace keldoran {

// The spread of one figure over repeated runs.
struct Statistics {
  std::vector<double> values;
  double median = 0.0;  // of an even count, the mean of the two middle values
  double minimum = 0.0;
  double maximum = 0.0;
  // Sample standard deviation over the mean; 0 for fewer than two values or a mean of 0.
  double coefficientOfVariation = 0.0;

  bool operator==(const Statistics&) const = default;
};

Statistics statisticsOf(std::span<const double> values);

// "median 635009, CV 1.2%": how a figure of several runs is printed beside its name.
std::string medianAndSpreadText(const Statistics& statistics);

// A coefficient of variation as a percentage with one decimal: "1.2%".
std::string percentText(double fraction);

}  // namespace keldoran
