/*
 * Ends a run on its closing screen, and both paths leave through endProgram. A single-test mode
 * prints its one score label and number on a cleared screen. A full run switches to text mode,
 * sets a 25-row text window and then shows the results chart.
 */
#include "results/ScoreScreens.h"

#include <optional>

#include "base/LineNumber.h"
#include "base/Verify.h"
#include "results/ResultsChart.h"

namespace keldoran {

void showSingleScore(Console& console, RunMode mode, const Scores& scores) {
  setLineNumber(100);
  const std::optional<Workload> workload = aloneWorkloadOf(mode);
  // Full-run modes have no lone workload, so they fail here.
  verify(workload.has_value(),
         "a full run ends on the results chart, never on a single score screen");
  // The video test leaves the graphics screen behind.
  if (mode == RunMode::VideoOnly) console.selectMode(DisplayMode::TextMode);
  console.setColors(Colour::LightGrey, Colour::Black);
  console.clearScreen();
  console.printText(namesOf(*workload).scoreLabel);
  console.setColors(Colour::BrightWhite);
  // The label is printed first; the number follows it on the same line and then ends that line.
  console.printNumber(scores.of(*workload), LineEnd::End);
  console.setColors(Colour::LightGrey);
  console.endProgram();
}

void finishFullRun(Console& console, const Scores& scores, std::string_view advice) {
  setLineNumber(75);
  console.selectMode(DisplayMode::TextMode);
  console.setTextWindow(1, kTextModeRows);
  showResultsChart(console, scores, advice);
  console.endProgram();
}

}  // namespace keldoran
