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
  double goalRatio = 0;  // the most figure / baseline may be
  const char* unit = "";
  double goalValue = 0;  // when set instead: the most the figure itself may be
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
    char goal[48];
    bool holds = false;
    if (figure.goalValue > 0) {
      std::snprintf(goal, sizeof goal, "figure <= %.1f %s", figure.goalValue, figure.unit);
      holds = figure.value <= figure.goalValue;
    } else {
      std::snprintf(goal, sizeof goal, "ratio <= %.2f", figure.goalRatio);
      holds = ratio <= figure.goalRatio;
    }
    std::printf("  %-44s %12.3f %-3s %12.3f %-3s ratio %7.2f  goal %-18s %s\n", figure.name.c_str(),
                figure.value, figure.unit, figure.baseline, figure.unit, ratio, goal,
                holds ? "holds" : "MISSED");
  }
  std::fflush(stdout);
}

}  // namespace keldoran::perf
