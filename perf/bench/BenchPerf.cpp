// The three workloads' figures, each beside its baseline from the same run.
#include <benchmark/benchmark.h>

#include "FigureReporter.h"
#include "Figures.h"

// Runs every benchmark linked into this program, then prints each figure beside a baseline taken
// in the same process, so both sides share one machine state.
int main(int argc, char** argv) {
  using namespace keldoran;
  // Takes the library's own flags out of argc and argv before any benchmark runs.
  benchmark::Initialize(&argc, argv);
  perf::FigureReporter reporter;
  // Every result must be collected here before the lookups below read them by benchmark name and
  // counter, such as the processorTestBytes counter bytesPerPass.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Each entry pairs a measurement with its baseline: terminal bytes against the fewest needed,
  // pty drawing against a display that shows nothing, pixels against cells, and shrunk sixel
  // against full-size sixel.
  perf::printFigures(
      "bench_perf",
      {{"terminal bytes per processor-test pass", reporter.get("processorTestBytes/bytesPerPass"),
        reporter.get("processorTestBytes/minimalBytesPerPass"), 1.2, "B"},
       {"video into a pty, per drawing operation", reporter.get("videoTestOnPty/us_per_operation"),
        reporter.get("videoTestPerOperationBaseline/us_per_operation"), 0, "us", 12.0},
       {"video as kitty pixels into a pty, against cells",
        reporter.get("videoTestOnPtyAsPixels/kitty/us_per_operation"),
        reporter.get("videoTestOnPty/us_per_operation"), 2.0, "us"},
       {"video as sixel pixels into a pty, against cells",
        reporter.get("videoTestOnPtyAsPixels/sixel/us_per_operation"),
        reporter.get("videoTestOnPty/us_per_operation"), 2.0, "us"},
       {"video as shrunk sixel pixels (3/4) into a pty, against full-size sixel",
        reporter.get("videoTestOnPtyAsPixels/sixel_shrunk/us_per_operation"),
        reporter.get("videoTestOnPtyAsPixels/sixel/us_per_operation"), 2.0, "us"}});
  benchmark::Shutdown();
  return 0;
}
