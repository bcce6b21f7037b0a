#include "results/ScoreScreens.h"

#include <cstdlib>
#include <string_view>

#include "base/LineNumber.h"
#include "base/Verify.h"
#include "results/OverallScore.h"
#include "results/ResultsChart.h"

namespace keldoran {
namespace {

struct SingleScore {
  std::string_view label;
  float score = 0;
};

SingleScore singleScoreOf(RunMode mode, const Scores& scores) {
  switch (mode) {
    case RunMode::CpuOnly:
      return {"*** CPU Score:", scores.cpu};
    case RunMode::VideoOnly:
      return {"*** Video Card Score:", scores.video};
    case RunMode::DiskOnly:
      return {"*** Hard Disk Drive Score:", scores.disk};
    case RunMode::Full:
      break;
  }
  verifyNotReached("a full run ends on the results chart, never on a single score screen");
}

}  // namespace

void showSingleScore(Console& console, RunMode mode, const Scores& scores) {
  setLineNumber(100);
  const SingleScore shown = singleScoreOf(mode, scores);
  // The video test leaves the graphics screen behind.
  if (mode == RunMode::VideoOnly) console.selectMode(DisplayMode::TextMode);
  console.setColors(Colour::LightGrey, Colour::Black);
  console.clearScreen();
  console.printText(shown.label);
  console.setColors(Colour::BrightWhite);
  console.printNumber(shown.score, LineEnd::End);
  console.setColors(Colour::LightGrey);
  console.endProgram();
}

void finishFullRun(Console& console, Scores& scores) {
  scores.overall = overallScore(scores);
  setLineNumber(75);
  console.selectMode(DisplayMode::TextMode);
  console.setTextWindow(1, kTextModeRows);
  showResultsChart(console, scores);
  console.endProgram();
}

}  // namespace keldoran
