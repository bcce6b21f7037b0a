// The processor test on an in-memory host, beside its bare arithmetic and, shown in a terminal,
// beside the fewest bytes its screen changes need.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "HeadlessHost.h"
#include "MinimalBytes.h"
#include "ScratchDirectory.h"
#include "base/Verify.h"
#include "bench/ProcessorTest.h"
#include "bench/ProcessorWorkload.h"
#include "host/terminal/FdOutputSink.h"
#include "host/terminal/TerminalDisplay.h"

namespace keldoran {
namespace {

void processorArithmeticBaseline(benchmark::State& state) {
  test::ScratchDirectory root;
  perf::HeadlessHost host(root.path());
  for (auto _ : state) {
    ProcessorWorkload workload;
    while (!workload.finished()) {
      workload.advanceCounter();
      workload.mixAccumulators(host.console.nextRandom());
      workload.mixInteger(host.console.nextRandom());
    }
    benchmark::DoNotOptimize(workload);
  }
}
BENCHMARK(processorArithmeticBaseline)->Unit(benchmark::kMillisecond);

void processorTest(benchmark::State& state) {
  test::ScratchDirectory root;
  perf::HeadlessHost host(root.path());
  for (auto _ : state)
    benchmark::DoNotOptimize(runProcessorTest(host.console, MeasurementRule{ClockKind::Ticks}));
}
BENCHMARK(processorTest)->Unit(benchmark::kMillisecond);

// The terminal display writing into a pipe that a thread drains, counting what it sent.
class PipeTerminal {
 public:
  PipeTerminal() : writeEnd_(openPipe(ends_)), sink_(writeEnd_) {
    drain_ = std::thread([this] {
      char buffer[65536];
      ssize_t got;
      while ((got = ::read(ends_[0], buffer, sizeof buffer)) > 0)
        bytes_ += static_cast<std::size_t>(got);
    });
  }
  ~PipeTerminal() { finish(); }
  OutputSink& sink() { return sink_; }

  // Closes the pipe and returns every byte the display sent through it.
  std::size_t finish() {
    if (drain_.joinable()) {
      ::close(writeEnd_);
      drain_.join();
      ::close(ends_[0]);
    }
    return bytes_;
  }

 private:
  static int openPipe(int (&ends)[2]) {
    verify(::pipe(ends) == 0, "a pipe for the measured output");
    return ends[1];
  }

  int ends_[2] = {-1, -1};
  int writeEnd_;
  FdOutputSink sink_;
  std::atomic<std::size_t> bytes_ = 0;
  std::thread drain_;
};

// The processor test shown in an 80x25 terminal: time, and bytes written per pass.
void processorTestOnTerminal(benchmark::State& state) {
  constexpr double kPasses = 7296;
  test::ScratchDirectory root;
  double bytesPerPass = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PipeTerminal terminal;
    TerminalDisplay display(terminal.sink(), TerminalSize{80, 25}, ColourDepth::TrueColour);
    perf::HeadlessHost host(root.path(), display);
    state.ResumeTiming();
    benchmark::DoNotOptimize(runProcessorTest(host.console, MeasurementRule{ClockKind::Ticks}));
    state.PauseTiming();
    bytesPerPass = static_cast<double>(terminal.finish()) / kPasses;
    state.ResumeTiming();
  }
  state.counters["bytesPerPass"] = bytesPerPass;
}
BENCHMARK(processorTestOnTerminal)->Unit(benchmark::kMillisecond);

// Bytes the processor test sends to an 80x25 terminal per pass, beside the fewest that its
// screen changes need.
void processorTestBytes(benchmark::State& state) {
  constexpr double kPasses = 7296;
  test::ScratchDirectory root;
  for (auto _ : state) {
    PipeTerminal terminal;
    TerminalDisplay display(terminal.sink(), TerminalSize{80, 25}, ColourDepth::TrueColour);
    perf::MinimalBytesCounter counter(display);
    perf::HeadlessHost host(root.path(), counter);
    runProcessorTest(host.console, MeasurementRule{ClockKind::Ticks});
    state.counters["bytesPerPass"] = static_cast<double>(terminal.finish()) / kPasses;
    state.counters["minimalBytesPerPass"] = counter.bytes() / kPasses;
  }
}
BENCHMARK(processorTestBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace keldoran
