// Presenting to the window, beside copying the same rectangle in memory, in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/host/window/WindowHost.h"

namespace keldoran {
namespace {

class NullDisplay : public Display {
 public:
  void present(const Screen&, const ScreenDamage&, TextPosition) override {}
  void finish(const Screen&, const Screen&, TextPosition) override {}
};

class NullKeys : public KeySource {
 public:
  void collectKeys(std::deque<std::string>&) override {}
  InputState waitForInput(double) override { return InputState::Closed; }
};

struct Area {
  const char* name;
  CellRect cells;
};

constexpr Area kAreas[] = {
    {"OneCell", {12, 40, 12, 40}},
    {"LongLine", {12, 1, 12, kScreenColumns}},
    {"WholeScreen", {1, 1, kGraphicsModeRows, kScreenColumns}},
};

NullDisplay terminalDisplay;
NullKeys terminalKeys;
std::unique_ptr<WindowHost> host;
Screen screen;

void presentArea(benchmark::State& state, const CellRect& cells) {
  ScreenDamage damage;
  damage.cells = cells;
  std::uint8_t colour = 0;
  for (auto _ : state) {
    // A different colour each time, so every present really changes what it names.
    screen.pixels().set((cells.firstColumn - 1) * kGlyphWidth, (cells.firstRow - 1) * kGlyphHeight,
                        colour = static_cast<std::uint8_t>((colour + 1) & 15));
    host->display->present(screen, damage, {});
  }
}

void copyArea(benchmark::State& state, const CellRect& cells) {
  const PixelRect rect = pixelsOf(cells);
  const std::size_t width = static_cast<std::size_t>(rect.right - rect.left + 1);
  std::vector<std::uint8_t> target(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (auto _ : state) {
    for (int y = rect.top; y <= rect.bottom; ++y) {
      std::memcpy(target.data() + static_cast<std::size_t>(y) * kScreenWidth + rect.left,
                  screen.pixels().row(y) + rect.left, width);
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}

// Prints the runs as usual and keeps their times for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> nanoseconds;
};

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  using namespace keldoran;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
    std::vector<char*> arguments{const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
    arguments.insert(arguments.end(), argv, argv + argc);
    arguments.push_back(nullptr);
    execvp("xvfb-run", arguments.data());
    std::fprintf(stderr, "window_perf: no display, and xvfb-run could not be started\n");
    return 1;
  }
  WindowOpening opening = openWindowHost(terminalDisplay, terminalKeys, [] {});
  if (!opening.host) {
    std::fprintf(stderr, "window_perf: %s\n", opening.failure.c_str());
    return 1;
  }
  host = std::make_unique<WindowHost>(std::move(*opening.host));
  screen.reset(DisplayMode::GraphicsMode, 15, 0);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      screen.pixels().set(x, y, static_cast<std::uint8_t>((x / 8 + y / 16) % 16));
    }
  }
  ScreenDamage whole;
  whole.wholeScreen = true;
  host->display->present(screen, whole, {});
  benchmark::AddCustomContext("window scale", std::to_string(host->display->scale()));

  for (const Area& area : kAreas) {
    benchmark::RegisterBenchmark((std::string("Present/") + area.name).c_str(), presentArea,
                                 area.cells);
    benchmark::RegisterBenchmark((std::string("MemoryCopy/") + area.name).c_str(), copyArea,
                                 area.cells);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nPresent time against copying the same rectangle in memory:\n");
  for (const Area& area : kAreas) {
    const auto present = reporter.nanoseconds.find(std::string("Present/") + area.name);
    const auto copy = reporter.nanoseconds.find(std::string("MemoryCopy/") + area.name);
    if (present == reporter.nanoseconds.end() || copy == reporter.nanoseconds.end()) continue;
    std::printf("  %-12s present %10.1f us   copy %8.3f us   ratio %8.0fx\n", area.name,
                present->second / 1000.0, copy->second / 1000.0, present->second / copy->second);
  }
  host->display->finish(screen, screen, {});
  host.reset();
  benchmark::Shutdown();
  return 0;
}
