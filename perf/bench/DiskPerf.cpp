// The disk test on an in-memory host and with the real interpreter, beside the same directories and
// files made straight through the file system.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "HeadlessHost.h"
#include "ScratchDirectory.h"
#include "base/Verify.h"
#include "base/WriteAll.h"
#include "bench/DiskTest.h"
#include "console/drive/Drive.h"
#include "host/command/ProcessCommandLauncher.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;
using test::FakeClock;
using test::NullDisplay;
using test::ScriptedKeys;

void writeRawFile(const fs::path& file, std::size_t bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  verify(fd >= 0 && writeAll(fd, std::string(bytes, 'x')), "the scratch file is written");
  ::close(fd);
}

// The same directories and files straight through the file system, with no screen or drive layer.
void diskRawBaseline(benchmark::State& state) {
  test::ScratchDirectory root;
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
  test::ScratchDirectory root;
  perf::HeadlessHost host(root.path());
  for (auto _ : state)
    benchmark::DoNotOptimize(runDiskTest(host.console, MeasurementRule{ClockKind::Ticks}));
}
BENCHMARK(diskTest)->Unit(benchmark::kMillisecond);

// As a real run does it: every directory command starts the interpreter program.
void diskTestWithInterpreter(benchmark::State& state) {
  test::ScratchDirectory root;
  NullDisplay display;
  FakeClock clock;
  ScriptedKeys keys{clock};
  ProcessCommandLauncher interpreter(KELDORAN_COMMAND_PROGRAM);
  test::FakeProcessorMeter processors{clock};
  Console console(Host{display, keys, clock, interpreter, processors},
                  perf::settingsFor(root.path()));
  for (auto _ : state)
    benchmark::DoNotOptimize(runDiskTest(console, MeasurementRule{ClockKind::Ticks}));
}
BENCHMARK(diskTestWithInterpreter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keldoran
