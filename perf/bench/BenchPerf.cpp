// The three workloads on an in-memory host whose display does nothing, each beside a baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "FigureReporter.h"
#include "Figures.h"
#include "MemoryHost.h"
#include "MinimalBytes.h"
#include "ScratchDirectory.h"
#include "base/Verify.h"
#include "base/Version.h"
#include "base/WriteAll.h"
#include "bench/DiskTest.h"
#include "bench/ProcessorTest.h"
#include "bench/ProcessorWorkload.h"
#include "bench/VideoTest.h"
#include "console/drive/Drive.h"
#include "console/graphics/Painter.h"
#include "console/host/command/ProcessCommandLauncher.h"
#include "console/host/headless/HeadlessDisplay.h"
#include "console/host/system/SystemClock.h"
#include "console/host/terminal/FdKeySource.h"
#include "console/host/terminal/FdOutputSink.h"
#include "console/host/terminal/TerminalDisplay.h"
#include "results/AdviceSelector.h"
#include "results/ResultsChart.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;
using testing::FakeClock;
using testing::FakeCommandLauncher;
using testing::NullDisplay;
using testing::ScriptedKeys;

// A Console on a host that shows nothing, never blocks, and changes directories without a process.
struct HeadlessHost {
  explicit HeadlessHost(const fs::path& root) : HeadlessHost(root, nothingShown) {}
  // The same host presenting on `shownOn` (a terminal, a counting display).
  HeadlessHost(const fs::path& root, Display& shownOn)
      : console(Host{shownOn, keys, clock, commands}, settingsFor(root)) {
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

  NullDisplay nothingShown;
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
    HeadlessHost host(root.path(), display);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ProcessorTest(host.console, RunMode::CpuOnly));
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
  testing::ScratchDirectory root;
  for (auto _ : state) {
    PipeTerminal terminal;
    TerminalDisplay display(terminal.sink(), TerminalSize{80, 25}, ColourDepth::TrueColour);
    perf::MinimalBytesCounter counter(display);
    HeadlessHost host(root.path(), counter);
    ProcessorTest(host.console, RunMode::CpuOnly);
    state.counters["bytesPerPass"] = static_cast<double>(terminal.finish()) / kPasses;
    state.counters["minimalBytesPerPass"] = counter.bytes() / kPasses;
  }
}
BENCHMARK(processorTestBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

// Forty whole-screen flood fills: the cost of the first phase alone.
void videoFloodFillBaseline(benchmark::State& state) {
  testing::ScratchDirectory root;
  HeadlessHost host(root.path());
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
  testing::ScratchDirectory root;
  double operations = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double start = threadSeconds();
    const std::unique_ptr<Display> display = makeDisplay();
    CountingDisplay counting(*display);
    HeadlessHost host(root.path(), counting);
    VideoTest(host.console, RunMode::VideoOnly);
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
  FdOutputSink sink(pty.slave());
  measureVideoPerOperation(state, [&sink] {
    return std::make_unique<TerminalDisplay>(sink, TerminalSize{80, 30}, ColourDepth::TrueColour);
  });
}
BENCHMARK(videoTestOnPty)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same video test on a display that shows nothing: the drawing alone.
void videoTestPerOperationBaseline(benchmark::State& state) {
  measureVideoPerOperation(state, [] { return std::make_unique<NullDisplay>(); });
}
BENCHMARK(videoTestPerOperationBaseline)->Unit(benchmark::kMillisecond)->UseManualTime();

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

// A key typed into a terminal some time after the program started waiting for one, as the chart
// waits: the time from the key's write to readKey returning it. `direct`: the baseline, a bare
// poll() on the same terminal instead of the Console.
enum class KeyReader { Console, BarePoll };

void keyLatency(benchmark::State& state, KeyReader reader) {
  testing::ScratchDirectory root;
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
  Console console(Host{display, keys, clock, commands}, HeadlessHost::settingsFor(root.path()));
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

constexpr float kChartOverall = 200000;

// The results chart of an overall speed of 200,000 on the headless display, as `keldoran` run
// into a pipe shows it; a key comes once the chart waits for one.
void chartHeadless(benchmark::State& state) {
  testing::ScratchDirectory root;
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  HeadlessDisplay display(nowhere);
  FakeClock clock;
  ScriptedKeys keys{clock};
  FakeCommandLauncher commands;
  Console console(Host{display, keys, clock, commands}, HeadlessHost::settingsFor(root.path()));
  for (auto _ : state) {
    keys.typeAt(clock.seconds + 0.01, "x");
    ResultsChart(console, Scores{1000, 800, 500, kChartOverall});
  }
  ::close(nowhere);
}
BENCHMARK(chartHeadless)->Unit(benchmark::kMillisecond);

void paintText(Painter& painter, int row, int column, std::string_view text, std::uint8_t colour) {
  for (char character : text) {
    painter.paintGlyph(row, column++, static_cast<std::uint8_t>(character), colour);
  }
}

// The same chart painted straight into memory: its fills, texts and bars, the growing bar drawn
// once for each pixel column it reaches.
void chartInMemoryBaseline(benchmark::State& state) {
  struct Bar {
    int nameRow, labelX, labelY, outline, x2, y1, y2, seedY, fill;
  };
  constexpr Bar kBars[] = {{6, 25, 80, 8, 630, 85, 103, 86, 0},
                           {9, 25, 160, 6, 490, 135, 153, 151, 4},
                           {12, 25, 190, 12, 315, 183, 201, 184, 6},
                           {15, 25, 240, 10, 225, 230, 248, 232, 2},
                           {18, 25, 285, 2, 185, 280, 298, 282, 10}};
  Framebuffer framebuffer;
  Painter painter(framebuffer);
  for (auto _ : state) {
    painter.clear();
    painter.floodFill(1, 1, 1, 1);
    paintText(painter, 3, 28, std::string("KELDORAN ") + kProgramVersion + " Results", 11);
    painter.floodFill(235, 40, 1, 11);
    for (int x = 130; x <= 630; x += 50) painter.drawLine(x, 381, x, 387, 10);
    paintText(painter, 25, 16, "0     200   400    600   800  1000  1200   1400  1600  1800  2000",
              10);
    painter.floodFill(250, 390, 1, 10);
    for (const Bar& bar : kBars) {
      paintText(painter, bar.nameRow, 2, "Pentium 90 PCI", 14);
      paintText(painter, bar.nameRow + 1, 2, "16Mb, 750Mb", 14);
      painter.floodFill(bar.labelX, bar.labelY, 1, 14);
      painter.drawBox(130, bar.y1, bar.x2, bar.y2, static_cast<std::uint8_t>(bar.outline));
      painter.floodFill(131, bar.seedY, static_cast<std::uint8_t>(bar.fill),
                        static_cast<std::uint8_t>(bar.outline));
    }
    paintText(painter, 22, 2, "Your Computer", 14);
    paintText(painter, 23, 2, "Overall Speed", 14);
    painter.floodFill(25, 340, 1, 14);
    painter.drawLine(130, 380, 130, 70, 7);
    painter.drawLine(130, 380, 630, 380, 7);
    for (int edge = 131; edge <= kScreenWidth - 1; ++edge) painter.fillBox(131, 343, edge, 361, 9);
    painter.drawBox(130, 343, kScreenWidth + 100, 361, 3);
    painter.drawLine(130, 380, 130, 70, 7);
    painter.drawLine(130, 380, 130, 70, 7);
    painter.drawLine(130, 380, 630, 380, 7);
    for (int row = 27; row <= 29; ++row) paintText(painter, row, 1, std::string(80, ' '), 7);
    paintText(painter, 27, 2, "Processor  Speed: 1000 ", 2);
    paintText(painter, 28, 2, "Video Card Speed: 800 ", 2);
    paintText(painter, 29, 2, "Hard Disk  Speed: 500 ", 2);
    paintText(painter, 28, 25, "Advice: ", 4);
    paintText(painter, 28, 33, AdviceSelector(1000, 800, 500), 12);
    benchmark::DoNotOptimize(framebuffer.row(0));
  }
}
BENCHMARK(chartInMemoryBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  using namespace keldoran;
  benchmark::Initialize(&argc, argv);
  perf::FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  perf::printFigures(
      "bench_perf",
      {{"terminal bytes per processor-test pass", reporter.get("processorTestBytes/bytesPerPass"),
        reporter.get("processorTestBytes/minimalBytesPerPass"), 1.2, "B"},
       {"video into a pty, per drawing operation", reporter.get("videoTestOnPty/us_per_operation"),
        reporter.get("videoTestPerOperationBaseline/us_per_operation"), 0, "us", 15.0},
       {"chart at overall 200,000, headless", reporter.get("chartHeadless/cpu"),
        reporter.get("chartInMemoryBaseline/cpu"), 1.2, "ms"},
       {"a key typed to a waiting program, read after",
        reporter.get("keyLatency/console/latency_us"),
        reporter.get("keyLatency/barePoll/latency_us"), 0, "us", 2000.0}});
  benchmark::Shutdown();
  return 0;
}
