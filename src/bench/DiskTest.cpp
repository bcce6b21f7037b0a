#include "bench/DiskTest.h"

#include "base/LineNumber.h"
#include "bench/DiskScript.h"
#include "bench/InterferenceWatch.h"
#include "bench/RepeatedMeasurement.h"
#include "bench/ScoreFormulas.h"
#include "bench/TestScreenFrame.h"

namespace keldoran {

TestResult runDiskTest(Console& console, const MeasurementRule& rule) {
  setLineNumber(74);
  // Before the frame and the clock: a wait for another run, and the tidy of a killed one's
  // scratch, lie outside the measured span.
  console.claimScratch(scratchTrees());
  RepeatedMeasurement measurement(rule);
  InterferenceWatch interference;
  interference.start(console);
  while (measurement.wantsAnother()) {
    drawFrame(console, FrameVariant::Disk);
    DiskScriptRunner runner(console);
    for (const DiskStep& step : diskScript()) runner.run(step);
    measurement.add(runner.stopwatch().timing());
  }
  TestResult result;
  result.samples = measurement.samples();
  interference.stop(console, result.samples);
  console.releaseScratch();
  result.timing = measurement.result();
  result.score = diskScore(elapsedForScore(result.timing, rule.clock));
  return result;
}

}  // namespace keldoran
