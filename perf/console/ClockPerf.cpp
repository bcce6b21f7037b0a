// One reading of each clock, and of the machine's processor times, through the Console on the real
// system, beside an empty loop.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "MemoryHost.h"
#include "host/system/ProcessorTimesReader.h"
#include "host/system/SystemClock.h"

namespace keldoran {
namespace {

struct SystemClockHost {
  SystemClockHost() : console(Host{display, keys, clock, commands, processors}, settings()) {}

  static ConsoleSettings settings() {
    ConsoleSettings settings;
    settings.driveRoot = std::filesystem::temp_directory_path();
    return settings;
  }

  test::NullDisplay display;
  SystemClock clock;
  test::FakeClock unusedClock;
  test::ScriptedKeys keys{unusedClock};
  test::FakeCommandLauncher commands;
  SystemProcessorMeter processors;
  Console console;
};

void emptyBaseline(benchmark::State& state) {
  int value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(++value);
}
BENCHMARK(emptyBaseline);

void tickClockReading(benchmark::State& state) {
  SystemClockHost host;
  for (auto _ : state) benchmark::DoNotOptimize(host.console.clockSeconds());
}
BENCHMARK(tickClockReading);

void preciseClockReading(benchmark::State& state) {
  SystemClockHost host;
  for (auto _ : state) benchmark::DoNotOptimize(host.console.preciseSeconds());
}
BENCHMARK(preciseClockReading);

// The two readings around each run of a test: what the machine's processors did.
void machineProcessorTimesReading(benchmark::State& state) {
  SystemClockHost host;
  for (auto _ : state) benchmark::DoNotOptimize(host.console.machineProcessorTimes());
}
BENCHMARK(machineProcessorTimesReading);

}  // namespace
}  // namespace keldoran

BENCHMARK_MAIN();
