#pragma once

#include "console/Console.h"
#include "results/Scores.h"

namespace keldoran {

// The last screen of a full run: the overall speed beside five reference computers, the three
// scores and one line of advice; it waits for a key, then returns with the chart still shown.
class ResultsChart {
 public:
  ResultsChart(Console& console, const Scores& scores) : console_(console), scores_(scores) {}

  void show();

 private:
  void drawTitleAndScale();
  void drawReferenceComputers();
  void drawYourComputer();
  void drawGrowingBar();
  void drawAxes();
  void printScores();
  void printAdvice();
  void waitForKey();

  Console& console_;
  const Scores& scores_;
};

}  // namespace keldoran
