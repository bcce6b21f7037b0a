/*
 * Runs the processor test. Each repetition draws the processor frame, then runs the floating-point
 * workload pass by pass until its counter reaches the bound, moving a progress marker and updating
 * the status line as it goes. The repeated measurement decides how many repetitions run, and the
 * interference watch brackets all of them. The score comes from the fastest repetition's time on
 * the rule's clock.
 */
#include "bench/ProcessorTest.h"

#include <array>
#include <cmath>
#include <string>

#include "base/LineNumber.h"
#include "bench/AbortScreen.h"
#include "bench/InterferenceWatch.h"
#include "bench/ProcessorWorkload.h"
#include "bench/RepeatedMeasurement.h"
#include "bench/ScoreFormulas.h"
#include "bench/Stopwatch.h"
#include "bench/TestScreenFrame.h"

namespace keldoran {
namespace {

// The marker's position starts at 160 and grows by kBarStep each pass; divided by kDisplayDivisor
// and rounded, it gives the track column, so the first cell drawn is column 16.
constexpr float kBarStart = 160.0f;
constexpr float kBarStep = 0.0652f;
constexpr float kDisplayDivisor = 10.0f;

// While the marker passes a label, the label's character is written back over the track.
struct LabelRepair {
  float fromPosition;
  float belowPosition;
  int column;
  char character;
};

// Each range begins where the rounded column reaches the label's column and ends where the next
// label begins. For example, 255 ÷ 10 = 25.5 rounds to even 26, the column of the '2' in "25%",
// which drawFrame prints from column 15. The character is therefore rewritten over the filled cell
// on every pass until the marker reaches the next character.
constexpr std::array<LabelRepair, 9> kLabelRepairs{{
    {255, 265, 26, '2'},
    {265, 275, 27, '5'},
    {275, 385, 28, '%'},
    {385, 395, 39, '5'},
    {395, 405, 40, '0'},
    {405, 525, 41, '%'},
    {525, 535, 53, '7'},
    {535, 545, 54, '5'},
    {545, 600, 55, '%'},
}};

// Shows the counter divided by 10, so the figure climbs toward 1,000 as the counter nears its
// bound of 10,000.
void showStatus(Console& console, float counter) {
  console.setColors(Colour::LightGreen);
  console.moveCursor(13, 25);
  console.printText(" Testing Processor...");
  console.printFixed(static_cast<double>(counter) / static_cast<double>(kDisplayDivisor),
                     LineEnd::End);
  console.moveCursor(13, 53);
  console.printText(" ", LineEnd::End);
}

// Rewrites at most one character per pass: the first range holding the position wins, and a
// position outside every range changes nothing.
void repairLabel(Console& console, float barPosition) {
  for (const LabelRepair& repair : kLabelRepairs) {
    if (barPosition >= repair.fromPosition && barPosition < repair.belowPosition) {
      console.moveCursor(kProgressRow, repair.column);
      console.setColors(Colour::BrightWhite, Colour::Cyan);
      console.printText(std::string(1, repair.character), LineEnd::End);
      return;
    }
  }
}

TestTiming timedPasses(Console& console) {
  drawFrame(console, FrameVariant::Processor);
  float barPosition = kBarStart;
  ProcessorWorkload workload;

  // The frame is drawn before the stopwatch starts, so drawing it is not timed. The tick and
  // precise clocks are lapped after every pass, so the lap in the final pass ends their span; the
  // processor clock is read once after the loop.
  Stopwatch stopwatch;
  stopwatch.start(console);
  while (!workload.finished()) {
    pollAbortKey(console);
    showClockLine(console);
    workload.advanceCounter();
    // Each pass draws two random values in a fixed order: the first feeds the four float
    // accumulators, the second feeds the integer one.
    workload.mixAccumulators(console.nextRandom());
    workload.mixInteger(console.nextRandom());
    stopwatch.lap(console);
    showStatus(console, workload.counter);
    // Example: a position of 635.7 gives 63.57, drawn at column 64, just inside the track's right
    // border at column 65.
    const double column =
        std::nearbyint(static_cast<double>(barPosition) / static_cast<double>(kDisplayDivisor));
    drawProgressCell(console, static_cast<int>(column));
    repairLabel(console, barPosition);
    barPosition =
        static_cast<float>(static_cast<double>(barPosition) + static_cast<double>(kBarStep));
  }
  stopwatch.stopProcessorClock(console);
  return stopwatch.timing();
}

}  // namespace

TestResult runProcessorTest(Console& console, const MeasurementRule& rule) {
  RepeatedMeasurement measurement(rule);
  InterferenceWatch interference;
  // The watch is read before the first repetition and after the last. Its stop writes the shares
  // into result.samples, so it must come after the samples are copied from the measurement.
  interference.start(console);
  while (measurement.wantsAnother()) measurement.add(timedPasses(console));
  TestResult result;
  result.timing = measurement.result();
  result.samples = measurement.samples();
  interference.stop(console, result.samples);
  result.score = cpuScore(elapsedForScore(result.timing, rule.clock));
  return result;
}

}  // namespace keldoran
