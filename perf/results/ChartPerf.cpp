// The results chart drawn through the Console on the headless display, beside the painter calls
// it is made of, recorded from the chart's own code and made straight on a framebuffer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "FigureReporter.h"
#include "Figures.h"
#include "HeadlessHost.h"
#include "RecordingConsole.h"
#include "ScratchDirectory.h"
#include "host/headless/HeadlessDisplay.h"
#include "results/ResultsChart.h"

namespace keldoran {

// The same chart source, built against the recording console.
void showResultsChart(perf::RecordingConsole& console, const Scores& scores,
                      std::string_view advice);

namespace {

using test::FakeClock;
using test::FakeCommandLauncher;
using test::ScriptedKeys;

constexpr float kChartOverall = 200000;
constexpr Scores kChartScores{1000, 800, 500, kChartOverall};
constexpr std::string_view kChartAdvice = "This system is configured for optimal speed.";

// A Console on the headless display, as `keldoran` run into a pipe has it.
struct HeadlessChartHost {
  HeadlessChartHost()
      : display(nowhere), console(Host{display, keys, clock, commands, processors}, settings()) {}
  ~HeadlessChartHost() { ::close(nowhere); }

  ConsoleSettings settings() const { return perf::settingsFor(root.path()); }

  // A key comes once the chart waits for one.
  void showChart() {
    keys.typeAt(clock.seconds + 0.01, "x");
    showResultsChart(console, kChartScores, kChartAdvice);
  }

  test::ScratchDirectory root;
  int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  HeadlessDisplay display;
  FakeClock clock;
  ScriptedKeys keys{clock};
  FakeCommandLauncher commands;
  test::FakeProcessorMeter processors{clock};
  Console console;
};

// The results chart of an overall speed of 200,000 on the headless display.
void chartHeadless(benchmark::State& state) {
  HeadlessChartHost host;
  for (auto _ : state) host.showChart();
}
BENCHMARK(chartHeadless)->Unit(benchmark::kMillisecond);

// The same chart as the bare painter calls the Console makes for it, with no screen, cursor or
// display around them; checked to draw exactly the Console's picture before it is timed.
void chartPainterCallsBaseline(benchmark::State& state) {
  perf::RecordingConsole recorder;
  showResultsChart(recorder, kChartScores, kChartAdvice);
  const std::vector<perf::PainterCall>& calls = recorder.calls();

  Framebuffer framebuffer;
  Painter painter(framebuffer);
  perf::replay(calls, painter);
  HeadlessChartHost host;
  host.showChart();
  if (framebuffer != host.console.screen().pixels()) {
    state.SkipWithError("the recorded painter calls draw another picture than the chart");
    return;
  }

  for (auto _ : state) {
    perf::replay(calls, painter);
    benchmark::DoNotOptimize(framebuffer.row(0));
  }
  state.counters["painter_calls"] = static_cast<double>(calls.size());
}
BENCHMARK(chartPainterCallsBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  using namespace keldoran;
  benchmark::Initialize(&argc, argv);
  perf::FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  perf::printFigures("results_perf",
                     {{"chart at overall 200,000, headless", reporter.get("chartHeadless/cpu"),
                       reporter.get("chartPainterCallsBaseline/cpu"), 1.2, "ms"}});
  benchmark::Shutdown();
  return 0;
}
