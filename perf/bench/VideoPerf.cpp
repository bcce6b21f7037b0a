// The video test on an in-memory host, drawn into a pseudo-terminal and on a display that shows
// nothing, and the span it measures itself with and without a screenshot.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "HeadlessHost.h"
#include "ScratchDirectory.h"
#include "base/Verify.h"
#include "bench/VideoTest.h"
#include "host/system/ProcessorTimesReader.h"
#include "host/system/SystemClock.h"
#include "host/terminal/FdOutputSink.h"
#include "host/terminal/TerminalDisplay.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;
using test::FakeClock;
using test::FakeCommandLauncher;
using test::NullDisplay;
using test::ScriptedKeys;

// Forty whole-screen flood fills: the cost of the first phase alone.
void videoFloodFillBaseline(benchmark::State& state) {
  test::ScratchDirectory root;
  perf::HeadlessHost host(root.path());
  host.console.selectMode(DisplayMode::GraphicsMode);
  for (auto _ : state) {
    for (int fill = 0; fill < 40; ++fill)
      host.console.floodFill(0, 0, colourNumbered(1 + fill % 14));
  }
}
BENCHMARK(videoFloodFillBaseline)->Unit(benchmark::kMillisecond);

// Processor time of this thread: the machine is shared, and the terminal's reader is not ours.
double threadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A pseudo-terminal of 80x30 whose far end a thread reads and throws away, as a terminal would.
class DrainedPty {
 public:
  DrainedPty() {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 30;
    verify(::openpty(&master_, &slave_, nullptr, nullptr, &size) == 0,
           "a pseudo-terminal to draw into");
    reader_ = std::thread([this] {
      char buffer[65536];
      while (::read(master_, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~DrainedPty() {
    ::close(slave_);
    reader_.join();
    ::close(master_);
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
};

// Counts the presents, one per drawing operation, on their way to the real display.
class CountingDisplay : public Display {
 public:
  explicit CountingDisplay(Display& display) : display_(display) {}
  void present(const Screen& screen, const ScreenDamage& damage, TextPosition cursor) override {
    ++presents;
    display_.present(screen, damage, cursor);
  }
  void showHeldBack(const Screen& screen) override { display_.showHeldBack(screen); }
  void finish(const Screen& finalScreen, const Screen& screen, TextPosition cursor) override {
    display_.finish(finalScreen, screen, cursor);
  }
  std::size_t presents = 0;

 private:
  Display& display_;
};

// Runs the video test on `display` once per iteration: processor time per drawing operation.
void measureVideoPerOperation(benchmark::State& state,
                              const std::function<std::unique_ptr<Display>()>& makeDisplay) {
  test::ScratchDirectory root;
  double operations = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double start = threadSeconds();
    const std::unique_ptr<Display> display = makeDisplay();
    CountingDisplay counting(*display);
    perf::HeadlessHost host(root.path(), counting);
    runVideoTest(host.console, RunMode::VideoOnly, MeasurementRule{ClockKind::Ticks});
    operations += static_cast<double>(counting.presents);
    const double elapsed = threadSeconds() - start;
    seconds += elapsed;
    state.SetIterationTime(elapsed);
  }
  state.counters["operations"] = operations / static_cast<double>(state.iterations());
  state.counters["us_per_operation"] = seconds / operations * 1e6;
}

// The video test drawn into a pseudo-terminal.
void videoTestOnPty(benchmark::State& state) {
  DrainedPty pty;
  FdOutputSink sink(pty.slave());  // as the program sends to a terminal
  measureVideoPerOperation(state, [&sink] {
    return std::make_unique<TerminalDisplay>(sink, TerminalSize{80, 30}, ColourDepth::TrueColour);
  });
}
BENCHMARK(videoTestOnPty)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same video test drawn as real pixels into the pseudo-terminal, beside the cells above:
// cells of 10x20 pixels fit the picture at scale 1; xterm's default 6x13 shrink it to 3/4.
void videoTestOnPtyAsPixels(benchmark::State& state, PixelProtocol protocol, CellPixels cell) {
  DrainedPty pty;
  FdOutputSink sink(pty.slave());
  measureVideoPerOperation(state, [&sink, protocol, cell] {
    auto display =
        std::make_unique<TerminalDisplay>(sink, TerminalSize{80, 30}, ColourDepth::TrueColour);
    display->usePixels(protocol, cell);
    return display;
  });
}
BENCHMARK_CAPTURE(videoTestOnPtyAsPixels, kitty, PixelProtocol::Kitty, CellPixels{10, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(videoTestOnPtyAsPixels, sixel, PixelProtocol::Sixel, CellPixels{10, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(videoTestOnPtyAsPixels, sixel_shrunk, PixelProtocol::Sixel, CellPixels{6, 13})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The same video test on a display that shows nothing: the drawing alone.
void videoTestPerOperationBaseline(benchmark::State& state) {
  measureVideoPerOperation(state, [] { return std::make_unique<NullDisplay>(); });
}
BENCHMARK(videoTestPerOperationBaseline)->Unit(benchmark::kMillisecond)->UseManualTime();

void videoTest(benchmark::State& state) {
  test::ScratchDirectory root;
  perf::HeadlessHost host(root.path());
  for (auto _ : state)
    benchmark::DoNotOptimize(
        runVideoTest(host.console, RunMode::VideoOnly, MeasurementRule{ClockKind::Ticks}));
}
BENCHMARK(videoTest)->Unit(benchmark::kMillisecond);

// The span the video test measures itself, on the real clock, with and without a screenshot
// path: the picture is written when the text screen follows, after the span has ended.
void videoTestMeasuredSpan(benchmark::State& state) {
  const bool screenshot = state.range(0) != 0;
  test::ScratchDirectory root;
  NullDisplay display;
  SystemClock clock;
  FakeClock keyClock;
  ScriptedKeys keys{keyClock};
  keys.closedWhenEmpty = false;
  FakeCommandLauncher commands;
  SystemProcessorMeter processors;
  ConsoleSettings settings = perf::settingsFor(root.path());
  if (screenshot) settings.screenshotPath = root.path() / "screen.png";
  Console console(Host{display, keys, clock, commands, processors}, settings);
  for (auto _ : state) {
    const TestResult result =
        runVideoTest(console, RunMode::VideoOnly, MeasurementRule{ClockKind::Ticks});
    console.selectMode(DisplayMode::TextMode);  // as the score screen does
    state.SetIterationTime(result.timing.preciseSeconds);
  }
  if (screenshot && !fs::exists(settings.screenshotPath)) state.SkipWithError("no picture saved");
  state.SetLabel(screenshot ? "KELDORAN_SCREENSHOT set" : "no screenshot (baseline)");
}
BENCHMARK(videoTestMeasuredSpan)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keldoran
