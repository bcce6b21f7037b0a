#pragma once

#include <array>
#include <functional>

#include "base/RunMode.h"
#include "bench/MeasurementRule.h"
#include "bench/TestResult.h"
#include "console/Console.h"

namespace keldoran {

// One filled box of the box phase: its corners, outline colour and fill colour.
struct BoxUnit {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  int outlineColour = 0;
  int fillColour = 0;
  int attempts = 0;  // draws of the six values until the two colours differed
};

// Draws the six values of a box, again and again until its two colours differ.
BoxUnit pickBoxUnit(const std::function<float()>& nextRandom);

// The diagonal shift of the drifting lines: one step every sixteen lines.
struct LineDrift {
  int offset = 0;
  float cycleCounter = 0.0f;

  void afterLine();
};

// What the video test drew, phase by phase.
struct VideoTally {
  std::array<int, 8> unitsPerPhase{};
  int boxRetries = 0;
  int driftOffsetAfterPhase7 = 0;
  int driftOffsetAfterPhase8 = 0;
  float cycleCounterAfterPhase7 = 0.0f;
};

// Times eight drawing phases on the graphics screen and leaves the screen as the last phase drew
// it; on the precise clock the phases run again until the minimum time is measured. `tally`, when
// given, receives what the last repetition drew.
TestResult runVideoTest(Console& console, RunMode mode, const MeasurementRule& rule,
                        VideoTally* tally = nullptr);

}  // namespace keldoran
