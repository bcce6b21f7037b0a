#include "bench/DiskTest.h"

#include "base/LineNumber.h"
#include "bench/DiskScript.h"
#include "bench/RepeatedMeasurement.h"
#include "bench/ScoreFormulas.h"
#include "bench/TestScreenFrame.h"

namespace keldoran {

TestResult runDiskTest(Console& console) {
  setLineNumber(74);
  // What a run killed outright left behind is tidied; anything not provably ours stays.
  for (const ScratchTree& tree : scratchTrees()) {
    console.removeLeftoverScratch(tree.directory, tree.entries);
  }
  RepeatedMeasurement measurement(measurementRuleOf(console));
  while (measurement.wantsAnother()) {
    drawFrame(console, FrameVariant::Disk);
    DiskScriptRunner runner(console);
    for (const DiskStep& step : diskScript()) runner.run(step);
    measurement.add(runner.stopwatch().timing());
  }
  TestResult result;
  result.timing = measurement.result();
  result.score = diskScore(elapsedForScore(result.timing, console.clockKind()));
  return result;
}

}  // namespace keldoran
