// A key typed into a terminal while the program waits for one, read through the Console beside a
// bare poll() on the same terminal.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "FigureReporter.h"
#include "Figures.h"
#include "HeadlessHost.h"
#include "ScratchDirectory.h"
#include "base/Verify.h"
#include "host/system/ProcessorTimesReader.h"
#include "host/system/SystemClock.h"
#include "host/terminal/FdKeySource.h"

namespace keldoran {
namespace {

using test::FakeCommandLauncher;
using test::NullDisplay;

// A key typed into a terminal some time after the program started waiting for one, as the chart
// waits: the time from the key's write to readKey returning it. `BarePoll`: the baseline, a bare
// poll() on the same terminal instead of the Console.
enum class KeyReader { Console, BarePoll };

void keyLatency(benchmark::State& state, KeyReader reader) {
  test::ScratchDirectory root;
  int master = -1;
  int slave = -1;
  verify(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0,
         "a pseudo-terminal to type into");
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  NullDisplay display;
  SystemClock clock;
  FdKeySource keys(slave, DeviceKind::Terminal);
  FakeCommandLauncher commands;
  SystemProcessorMeter processors;
  Console console(Host{display, keys, clock, commands, processors}, perf::settingsFor(root.path()));
  double latencySeconds = 0;
  double longestSeconds = 0;
  for (auto _ : state) {
    std::atomic<double> writtenAt = 0;
    std::thread typist([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
      writtenAt = clock.monotonicSeconds();
      verify(::write(master, "k", 1) == 1, "the key is typed");
    });
    if (reader == KeyReader::Console) {
      while (console.readKey().empty()) {
      }
    } else {
      pollfd ready{slave, POLLIN, 0};
      while (::poll(&ready, 1, -1) <= 0) {
      }
      char byte = 0;
      verify(::read(slave, &byte, 1) == 1, "the key is read");
    }
    const double readAt = clock.monotonicSeconds();
    typist.join();
    latencySeconds += readAt - writtenAt;
    longestSeconds = std::max(longestSeconds, readAt - writtenAt);
    state.SetIterationTime(readAt - writtenAt);
  }
  state.counters["latency_us"] = latencySeconds / static_cast<double>(state.iterations()) * 1e6;
  state.counters["longest_us"] = longestSeconds * 1e6;
  ::close(slave);
  ::close(master);
}
BENCHMARK_CAPTURE(keyLatency, console, KeyReader::Console)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keyLatency, barePoll, KeyReader::BarePoll)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  using namespace keldoran;
  benchmark::Initialize(&argc, argv);
  perf::FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  perf::printFigures("keyboard_perf",
                     {{"a key typed to a waiting program, read after",
                       reporter.get("keyLatency/console/latency_us"),
                       reporter.get("keyLatency/barePoll/latency_us"), 0, "us", 2000.0}});
  benchmark::Shutdown();
  return 0;
}
