// The three workloads on an in-memory host whose display does nothing, each beside a baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "MemoryHost.h"
#include "ScratchDirectory.h"
#include "base/Verify.h"
#include "base/WriteAll.h"
#include "bench/DiskTest.h"
#include "bench/ProcessorTest.h"
#include "bench/ProcessorWorkload.h"
#include "bench/VideoTest.h"
#include "console/drive/Drive.h"
#include "console/host/command/ProcessCommandLauncher.h"
#include "console/host/system/SystemClock.h"
#include "console/host/terminal/FdOutputSink.h"
#include "console/host/terminal/TerminalDisplay.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;
using testing::FakeClock;
using testing::FakeCommandLauncher;
using testing::NullDisplay;
using testing::ScriptedKeys;

// A Console on a host that shows nothing, never blocks, and changes directories without a process.
struct HeadlessHost {
  explicit HeadlessHost(const fs::path& root)
      : console(Host{display, keys, clock, commands}, settingsFor(root)) {
    clock.stepPerReading = 1e-4;
    keys.closedWhenEmpty = false;
    commands.answer = [](const std::string& current, std::string_view line) {
      CommandOutcome outcome{LaunchStatus::Ran, "", current};
      if (line == "CD..") {
        const std::size_t cut = current.rfind('\\');
        outcome.finalDirectory = cut == 0 ? "\\" : current.substr(0, cut);
      } else {
        outcome.finalDirectory = std::string(line.substr(2));
      }
      return outcome;
    };
  }

  static ConsoleSettings settingsFor(const fs::path& root) {
    ConsoleSettings settings;
    settings.driveRoot = root;
    settings.startDirectory = root;
    return settings;
  }

  NullDisplay display;
  FakeClock clock;
  ScriptedKeys keys{clock};
  FakeCommandLauncher commands;
  Console console;
};

void processorArithmeticBaseline(benchmark::State& state) {
  testing::ScratchDirectory root;
  HeadlessHost host(root.path());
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
  testing::ScratchDirectory root;
  HeadlessHost host(root.path());
  for (auto _ : state) benchmark::DoNotOptimize(ProcessorTest(host.console, RunMode::CpuOnly));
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
  testing::ScratchDirectory root;
  double bytesPerPass = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PipeTerminal terminal;
    TerminalDisplay display(terminal.sink(), TerminalSize{80, 25}, ColourDepth::TrueColour);
    FakeClock clock;
    clock.stepPerReading = 1e-4;
    ScriptedKeys keys{clock};
    keys.closedWhenEmpty = false;
    FakeCommandLauncher commands;
    Console console(Host{display, keys, clock, commands}, HeadlessHost::settingsFor(root.path()));
    state.ResumeTiming();
    benchmark::DoNotOptimize(ProcessorTest(console, RunMode::CpuOnly));
    state.PauseTiming();
    bytesPerPass = static_cast<double>(terminal.finish()) / kPasses;
    state.ResumeTiming();
  }
  state.counters["bytesPerPass"] = bytesPerPass;
}
BENCHMARK(processorTestOnTerminal)->Unit(benchmark::kMillisecond);

// Forty whole-screen flood fills: the cost of the first phase alone.
void videoFloodFillBaseline(benchmark::State& state) {
  testing::ScratchDirectory root;
  HeadlessHost host(root.path());
  host.console.selectMode(DisplayMode::GraphicsMode);
  for (auto _ : state) {
    for (int fill = 0; fill < 40; ++fill)
      host.console.floodFill(0, 0, 1 + fill % 14, 1 + fill % 14);
  }
}
BENCHMARK(videoFloodFillBaseline)->Unit(benchmark::kMillisecond);

void videoTest(benchmark::State& state) {
  testing::ScratchDirectory root;
  HeadlessHost host(root.path());
  for (auto _ : state) benchmark::DoNotOptimize(VideoTest(host.console, RunMode::VideoOnly));
}
BENCHMARK(videoTest)->Unit(benchmark::kMillisecond);

// The span the video test measures itself, on the real clock, with and without a screenshot
// path: the picture is written when the text screen follows, after the span has ended.
void videoTestMeasuredSpan(benchmark::State& state) {
  const bool screenshot = state.range(0) != 0;
  testing::ScratchDirectory root;
  NullDisplay display;
  SystemClock clock;
  FakeClock keyClock;
  ScriptedKeys keys{keyClock};
  keys.closedWhenEmpty = false;
  FakeCommandLauncher commands;
  ConsoleSettings settings = HeadlessHost::settingsFor(root.path());
  if (screenshot) settings.screenshotPath = root.path() / "screen.png";
  Console console(Host{display, keys, clock, commands}, settings);
  for (auto _ : state) {
    const TestResult result = VideoTest(console, RunMode::VideoOnly);
    console.selectMode(DisplayMode::TextMode);  // as the score screen does
    state.SetIterationTime(result.timing.preciseSeconds);
  }
  if (screenshot && !fs::exists(settings.screenshotPath)) state.SkipWithError("no picture saved");
  state.SetLabel(screenshot ? "KELDORAN_SCREENSHOT set" : "no screenshot (baseline)");
}
BENCHMARK(videoTestMeasuredSpan)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void writeRawFile(const fs::path& file, std::size_t bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  verify(fd >= 0 && writeAll(fd, std::string(bytes, 'x')), "the scratch file is written");
  ::close(fd);
}

// The same directories and files straight through the file system, with no screen or drive layer.
void diskRawBaseline(benchmark::State& state) {
  testing::ScratchDirectory root;
  for (auto _ : state) {
    const fs::path scratch = root.path() / "~KLDTMP~";
    fs::create_directory(scratch);
    for (const char* name : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"})
      fs::create_directory(scratch / name);
    fs::path chain = scratch / "30";
    fs::create_directory(chain);
    for (int link = 1; link <= 9; ++link)
      fs::create_directory(chain /= "3." + std::to_string(link));
    for (const char* name : {"TEST5.DAT", "TEST6.DAT"}) {
      writeRawFile(scratch / name, 3001);
      fs::remove(scratch / name);
    }
    const fs::path temp = root.path() / "~~KDTEMP";
    fs::create_directory(temp);
    writeRawFile(temp / "TEST.DAT", 9003);
    fs::remove(temp / "TEST.DAT");
    writeRawFile(temp / "TEST3.DAT", 3002);
    fs::remove(temp / "TEST3.DAT");
    fs::remove(temp);
    fs::remove_all(scratch);
  }
}
BENCHMARK(diskRawBaseline)->Unit(benchmark::kMillisecond);

void diskTest(benchmark::State& state) {
  testing::ScratchDirectory root;
  HeadlessHost host(root.path());
  for (auto _ : state) benchmark::DoNotOptimize(DiskTest(host.console, RunMode::DiskOnly));
}
BENCHMARK(diskTest)->Unit(benchmark::kMillisecond);

// What the two markers add to the disk test's measured span: the two top scratch directories
// made and removed with their markers, beside the same without them. Compare the difference
// with diskTestWithInterpreter, the whole measured script.
void diskScratchDirectories(benchmark::State& state) {
  const bool marked = state.range(0) != 0;
  testing::ScratchDirectory root;
  Drive drive(root.path(), root.path());
  for (auto _ : state) {
    for (const char* name : {"\\~KLDTMP~", "\\~~KDTEMP"}) {
      if (marked ? drive.makeScratchDirectory(name) : drive.makeDirectory(name)) std::abort();
      if (marked ? drive.removeScratchDirectory(name) : drive.removeDirectory(name)) std::abort();
    }
  }
  state.SetLabel(marked ? "with markers" : "plain (baseline)");
}
BENCHMARK(diskScratchDirectories)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// As a real run does it: every directory command starts the interpreter program.
void diskTestWithInterpreter(benchmark::State& state) {
  testing::ScratchDirectory root;
  NullDisplay display;
  FakeClock clock;
  ScriptedKeys keys{clock};
  ProcessCommandLauncher interpreter(KELDORAN_COMMAND_PROGRAM);
  Console console(Host{display, keys, clock, interpreter}, HeadlessHost::settingsFor(root.path()));
  for (auto _ : state) benchmark::DoNotOptimize(DiskTest(console, RunMode::DiskOnly));
}
BENCHMARK(diskTestWithInterpreter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keldoran

BENCHMARK_MAIN();
