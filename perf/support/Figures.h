#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace keldoran::perf {

// One measured figure beside its baseline from the same run, and the most the ratio may be.
struct Figure {
  std::string name;
  double value = 0;
  double baseline = 0;
  double goalRatio = 0;
  const char* unit = "";
};

// Prints "figure, baseline, ratio, goal" for each, so a reader sees at a glance which hold.
inline void printFigures(const char* program, const std::vector<Figure>& figures) {
  std::printf("\n%s: figure, baseline, ratio, goal\n", program);
  for (const Figure& figure : figures) {
    if (figure.baseline <= 0 || figure.value <= 0) {
      std::printf("  %-44s not measured in this run\n", figure.name.c_str());
      continue;
    }
    const double ratio = figure.value / figure.baseline;
    std::printf("  %-44s %12.3f %-4s %12.3f %-4s ratio %7.2f  goal <= %.2f  %s\n",
                figure.name.c_str(), figure.value, figure.unit, figure.baseline, figure.unit, ratio,
                figure.goalRatio, ratio <= figure.goalRatio ? "holds" : "MISSED");
  }
  std::fflush(stdout);
}

}  // namespace keldoran::perf
