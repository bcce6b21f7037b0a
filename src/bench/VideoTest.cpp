/*
 * Runs the video test. Each repetition clears the text screen, switches to graphics and runs eight
 * drawing phases, timing each phase on the precise clock and the whole span on a stopwatch. The
 * repeated measurement decides how many repetitions run, and the interference watch brackets all
 * of them. The tally handed back describes only the last repetition, and the score is videoScore
 * of the fastest repetition's time.
 */
#include "bench/VideoTest.h"

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "base/LineNumber.h"
#include "bench/AbortScreen.h"
#include "bench/InterferenceWatch.h"
#include "bench/RepeatedMeasurement.h"
#include "bench/ScoreFormulas.h"
#include "bench/Stopwatch.h"

namespace keldoran {
namespace {

constexpr std::string_view kTestLine =
    "TEST...TEST...TEST...TEST...TEST...TEST...TEST...TEST...TEST...TEST...TEST..TEST";

// In the default rounding mode nearbyint rounds halves to even, so 2.5 gives 2; floorOf always
// rounds down, so 14.9 gives 14.
int nearest(double value) {
  return static_cast<int>(std::nearbyint(value));
}
int floorOf(double value) {
  return static_cast<int>(std::floor(value));
}

// Runs units until the phase's counter passes its end; the first unit always runs.
enum class PhaseEnd { Exceeds, Reaches };

template <typename Unit>
int runPhase(float lastCount, PhaseEnd end, Unit&& unit) {
  float counter = 0.0f;
  int units = 0;
  do {
    unit(counter);
    ++units;
  } while (end == PhaseEnd::Exceeds ? !(counter > lastCount) : counter < lastCount);
  return units;
}

class VideoPhases {
 public:
  explicit VideoPhases(Console& console) : console_(console) {}

  int floodFills() {
    return runPhase(39, PhaseEnd::Exceeds, [&](float& counter) {
      // A random value r gives colour 1 + floor(14r), so r = 0.5 gives 8. The fill starts at the
      // corner with fill and border the same colour.
      const Colour colour = colourNumbered(1 + floorOf(random() * 14.0));
      console_.floodFill(0, 0, colour, colour);
      counter += 1;
      pollAbortKey(console_);
    });
  }

  int textLines(int windowBottom, float lastCount) {
    // The window covers rows 1 to windowBottom: 30 rows for the 80 lines of phase 2, then 15 rows
    // for the 151 lines of phase 3.
    console_.setTextWindow(1, windowBottom);
    return runPhase(lastCount, PhaseEnd::Exceeds, [&](float& counter) {
      // The generator is reseeded from the clock reading before each line's colour is drawn.
      console_.seedRandom(console_.clockSeconds());
      console_.setColors(colourNumbered(1 + floorOf(random() * 14.0)));
      counter += 1;
      console_.printText(kTestLine, LineEnd::End);
      pollAbortKey(console_);
    });
  }

  int filledBoxes(int& retries) {
    return runPhase(150, PhaseEnd::Exceeds, [&](float& counter) {
      const BoxUnit box = pickBoxUnit([this] { return random(); });
      // attempts counts every draw, so a box whose first draw already had different colours adds
      // no retry.
      retries += box.attempts - 1;
      const Colour outline = colourNumbered(box.outlineColour);
      console_.drawBox(box.x1, box.y1, box.x2, box.y2, outline);
      // The fill starts one pixel inside the first corner and stops at the outline colour, which
      // pickBoxUnit keeps different from the fill colour.
      console_.floodFill(box.x1 + 1, box.y1 + 1, colourNumbered(box.fillColour), outline);
      counter += 1;
    });
  }

  int filledCircles() {
    return runPhase(250, PhaseEnd::Exceeds, [&](float& counter) {
      // For r from 0 to 1, centres cover 0–639 by 0–479 and radii run from 30 to 130; each circle
      // is then filled from its centre up to its outline colour.
      const int x = nearest(random() * 639.0);
      const int y = nearest(random() * 479.0);
      const int radius = nearest(random() * 100.0 + 30.0);
      const Colour outline = colourNumbered(nearest(random() * 14.0 + 1.0));
      const Colour fill = colourNumbered(nearest(random() * 14.0 + 1.0));
      console_.drawCircle(x, y, radius, outline);
      console_.floodFill(x, y, fill, outline);
      counter += 1;
    });
  }

  int randomLines() {
    // Exactly 4,000 lines. For r from 0 to 1, coordinates run from 1 to 640 and from 1 to 480, and
    // the colour floor(15r) runs from 0 to 14.
    return runPhase(4000, PhaseEnd::Reaches, [&](float& counter) {
      const int x1 = nearest(random() * 639.0 + 1.0);
      const int y1 = nearest(random() * 479.0 + 1.0);
      const int x2 = nearest(random() * 639.0 + 1.0);
      const int y2 = nearest(random() * 479.0 + 1.0);
      console_.setColors(colourNumbered(floorOf(random() * 15.0)));
      console_.drawLine(x1, y1, x2, y2);
      counter += 1;
    });
  }

  // Lines in a 320x200 region that moves diagonally down, to the right or to the left.
  enum class Drift { LowerRight, LowerLeft };

  int driftingLines(Drift direction, LineDrift& drift) {
    const auto column = [&] {
      // For r from 0 to 1: lower right gives x from offset + 1 to offset + 320, and lower left
      // gives x from 319 − offset to 638 − offset. In both, rows run from offset + 1 to offset +
      // 200.
      if (direction == Drift::LowerRight) return nearest(random() * 319.0 + drift.offset + 1.0);
      return nearest(random() * 319.0 - drift.offset + 319.0);
    };
    const auto row = [&] { return nearest(random() * 199.0 + drift.offset + 1.0); };
    // 5,000 lines per phase; afterLine runs after every line, so the region shifts while the phase
    // draws.
    return runPhase(5000, PhaseEnd::Reaches, [&](float& counter) {
      const int x1 = column();
      const int y1 = row();
      const int x2 = column();
      const int y2 = row();
      console_.setColors(colourNumbered(floorOf(random() * 15.0)));
      console_.drawLine(x1, y1, x2, y2);
      counter += 1;
      drift.afterLine();
    });
  }

 private:
  double random() { return console_.nextRandom(); }

  Console& console_;
};

}  // namespace

BoxUnit pickBoxUnit(const std::function<float()>& nextRandom) {
  const auto random = [&] { return static_cast<double>(nextRandom()); };
  BoxUnit box;
  do {
    // For r from 0 to 1, the first corner lands in 1–319 by 1–239 and the second in 318–636 by
    // 238–476.
    box.x1 = nearest(random() * 318.0 + 1.0);
    box.y1 = nearest(random() * 238.0 + 1.0);
    box.x2 = nearest(random() * 318.0 + 318.0);
    box.y2 = nearest(random() * 238.0 + 238.0);
    box.outlineColour = 1 + floorOf(random() * 14.0);
    box.fillColour = 1 + floorOf(random() * 14.0);
    ++box.attempts;
  } while (box.fillColour == box.outlineColour);
  return box;
}

void LineDrift::afterLine() {
  // Starting from a cycle counter of 0, the counter reaches 15 on the 15th line and raises the
  // offset, then wraps to 0 on the 16th. The offset thus grows by one every 16 lines, 312 times in
  // 5,000 lines.
  cycleCounter += 1;
  if (cycleCounter > 15) cycleCounter = 0;
  if (cycleCounter > 14) offset += 1;
}

namespace {

// From the clearing of the text screen to the last line of phase 8; the timed span inside it.
TestTiming timedPhases(Console& console, VideoTally& tally) {
  setLineNumber(70);
  console.clearScreen();
  Stopwatch stopwatch;
  stopwatch.start(console);
  // Each phase's time runs from the end of the one before, so the eight add up to the test's;
  // the first holds the switch to graphics.
  std::vector<double> phaseSeconds;
  double phaseStart = console.preciseSeconds();
  const auto phaseEnded = [&] {
    const double now = console.preciseSeconds();
    // Rounded to whole microseconds, like the stopwatch's spans.
    phaseSeconds.push_back(std::round((now - phaseStart) * 1e6) / 1e6);
    phaseStart = now;
  };
  console.selectMode(DisplayMode::GraphicsMode);

  VideoPhases phases(console);
  // The tally is cleared at the start of each repetition, so after the loop it holds the last
  // repetition's counts.
  tally = {};
  setLineNumber(71);
  console.seedRandom(console.clockSeconds());
  tally.unitsPerPhase[0] = phases.floodFills();
  phaseEnded();

  setLineNumber(72);
  tally.unitsPerPhase[1] = phases.textLines(30, 79);
  phaseEnded();
  tally.unitsPerPhase[2] = phases.textLines(15, 150);
  phaseEnded();
  console.clearScreen();

  setLineNumber(7);
  tally.unitsPerPhase[3] = phases.filledBoxes(tally.boxRetries);
  phaseEnded();
  console.clearScreen();
  tally.unitsPerPhase[4] = phases.filledCircles();
  phaseEnded();

  setLineNumber(73);
  // Phase 6 selects graphics mode again, and that switch falls inside phase 6's time.
  console.selectMode(DisplayMode::GraphicsMode);
  console.clearScreen();
  tally.unitsPerPhase[5] = phases.randomLines();
  phaseEnded();

  console.clearScreen();
  LineDrift drift;
  tally.unitsPerPhase[6] = phases.driftingLines(VideoPhases::Drift::LowerRight, drift);
  phaseEnded();
  tally.driftOffsetAfterPhase7 = drift.offset;
  tally.cycleCounterAfterPhase7 = drift.cycleCounter;
  // Only the offset is reset. Phase 8 continues the cycle counter phase 7 left, so its first
  // offset step can come before its 15th line.
  drift.offset = 0;
  tally.unitsPerPhase[7] = phases.driftingLines(VideoPhases::Drift::LowerLeft, drift);
  // The last frames reach the display inside the time, as every frame before them did.
  console.showAllDrawn();
  tally.driftOffsetAfterPhase8 = drift.offset;
  phaseEnded();

  stopwatch.stop(console);
  TestTiming timing = stopwatch.timing();
  timing.phaseSeconds = std::move(phaseSeconds);
  return timing;
}

}  // namespace

TestResult runVideoTest(Console& console, RunMode mode, const MeasurementRule& rule,
                        VideoTally* tally) {
  // The status line and its one-second pause come before the watch and the measurement start, so
  // neither is timed.
  if (mode == RunMode::Full) {
    console.moveCursor(13, 25);
    console.setColors(Colour::LightGreen, Colour::Blue);
    console.printText("       Testing Video...       ", LineEnd::End);
    console.pauseSeconds(1);
  }

  VideoTally lastTally;
  RepeatedMeasurement measurement(rule);
  InterferenceWatch interference;
  interference.start(console);
  while (measurement.wantsAnother()) measurement.add(timedPhases(console, lastTally));
  // A null tally is accepted; the counts are then dropped.
  if (tally != nullptr) *tally = lastTally;
  TestResult result;
  result.timing = measurement.result();
  result.samples = measurement.samples();
  // Must follow the copy of measurement.samples(), since stop writes the interference shares into
  // result.samples.
  interference.stop(console, result.samples);
  result.score = videoScore(elapsedForScore(result.timing, rule.clock));
  return result;
}

}  // namespace keldoran
