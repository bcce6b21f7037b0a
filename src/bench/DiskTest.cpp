#include "bench/DiskTest.h"

#include "base/LineNumber.h"
#include "bench/DiskScript.h"
#include "bench/TestScreenFrame.h"
#include "results/ScoreFormulas.h"

namespace keldoran {

void DiskTest(Console& console, RunMode, Scores& scores, Timings& timings) {
  setLineNumber(74);
  // What a run killed outright left behind is tidied; anything not provably ours stays.
  for (const ScratchTree& tree : scratchTrees()) {
    console.removeLeftoverScratch(tree.directory, tree.entries);
  }
  drawFrame(console, FrameVariant::Disk);
  DiskScriptRunner runner(console);
  for (const DiskStep& step : diskScript()) runner.run(step);
  timings.disk = runner.stopwatch().timing();
  scores.disk = diskScore(runner.stopwatch().elapsedForScore(console.clockKind()));
}

}  // namespace keldoran
