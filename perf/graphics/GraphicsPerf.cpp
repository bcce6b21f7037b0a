// Full-screen painting against a memset of the framebuffer, measured in turn in the same loop so
// that both see the same machine load; the ratio_to_memset counter is the figure to watch. Times
// are the thread's processor time, so a shared machine's preemptions do not count.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstring>
#include <map>
#include <string>

#include "FigureReporter.h"
#include "Figures.h"
#include "console/graphics/Painter.h"
#include "screen/Framebuffer.h"

namespace keldoran {
namespace {

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr std::size_t kFramebufferBytes = std::size_t{kScreenWidth} * kScreenHeight;

void memsetFramebuffer(Framebuffer& framebuffer, std::uint8_t colour) {
  std::memset(framebuffer.row(0), colour, kFramebufferBytes);
  benchmark::ClobberMemory();
}

// Times `operation` per iteration and a memset of another framebuffer just before it.
template <typename Operation>
void againstMemset(benchmark::State& state, Operation operation) {
  Framebuffer baseline;
  double operationSeconds = 0;
  double memsetSeconds = 0;
  std::uint8_t colour = 2;
  for (auto _ : state) {
    colour = colour == 2 ? 5 : 2;  // every pass changes every pixel
    const double start = threadSeconds();
    memsetFramebuffer(baseline, colour);
    const double middle = threadSeconds();
    PixelRect changed = operation(colour);
    benchmark::DoNotOptimize(changed);
    benchmark::ClobberMemory();
    const double end = threadSeconds();
    memsetSeconds += middle - start;
    operationSeconds += end - middle;
    state.SetIterationTime(end - middle);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["memset_us"] = memsetSeconds / iterations * 1e6;
  state.counters["operation_us"] = operationSeconds / iterations * 1e6;
  state.counters["ratio_to_memset"] = operationSeconds / memsetSeconds;
}

void memsetBaseline(benchmark::State& state) {
  Framebuffer framebuffer;
  std::uint8_t colour = 2;
  for (auto _ : state) {
    colour = colour == 2 ? 5 : 2;
    memsetFramebuffer(framebuffer, colour);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFramebufferBytes));
}
BENCHMARK(memsetBaseline);

void fillBoxFullScreen(benchmark::State& state) {
  Framebuffer framebuffer;
  Painter painter(framebuffer);
  againstMemset(state, [&](std::uint8_t colour) {
    return painter.fillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, colour);
  });
}
BENCHMARK(fillBoxFullScreen)->UseManualTime();

void floodFillUniformScreen(benchmark::State& state) {
  Framebuffer framebuffer;
  Painter painter(framebuffer);
  againstMemset(state, [&](std::uint8_t colour) {
    return painter.floodFill(kScreenWidth / 2, kScreenHeight / 2, colour, 1);
  });
}
BENCHMARK(floodFillUniformScreen)->UseManualTime();

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  keldoran::perf::FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  keldoran::perf::printFigures(
      "graphics_perf",
      {{"flood fill of the full screen vs memset",
        reporter.get("floodFillUniformScreen/operation_us"),
        reporter.get("floodFillUniformScreen/memset_us"), 4.0, "us"},
       {"fillBox of the full screen vs memset", reporter.get("fillBoxFullScreen/operation_us"),
        reporter.get("fillBoxFullScreen/memset_us"), 1.5, "us"}});
  benchmark::Shutdown();
  return 0;
}
