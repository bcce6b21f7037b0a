// One command interpreter start and the disk test's file work, each beside the bare host cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <source_location>
#include <string>
#include <vector>

#include "FigureReporter.h"
#include "Figures.h"
#include "ScratchDirectory.h"
#include "base/Verify.h"
#include "console/drive/Drive.h"
#include "host/command/ProcessCommandLauncher.h"

namespace keldoran {
namespace {

namespace fs = std::filesystem;

// Every step measured here succeeds on a scratch directory; one that fails is a broken benchmark.
void check(bool ok, std::source_location where = std::source_location::current()) {
  // Passes the caller's source location on to verify, so a failed step is reported at the
  // benchmark line that made it rather than inside check.
  verify(ok, "the measured step succeeds", where);
}

void spawnAndWait(const char* program, std::vector<const char*> arguments) {
  // The vector is taken by value so this null terminator, which posix_spawn needs to find the end
  // of argv, never reaches the caller's list.
  arguments.push_back(nullptr);
  // An environment of just the terminator starts the child with no variables at all.
  char* environment[] = {nullptr};
  pid_t pid = 0;
  check(::posix_spawn(&pid, program, nullptr, nullptr, const_cast<char**>(arguments.data()),
                      environment) == 0);
  int status = 0;
  // The wait must reap this very child, and the child must exit normally; a child ended by a
  // signal fails the check, but its exit code is not examined.
  check(::waitpid(pid, &status, 0) == pid && WIFEXITED(status));
}

// The launcher starts the interpreter in \A under the scratch root and must report that the
// command ran and left it at the root; main compares this with spawning /bin/true.
void BM_RunCommandCdDotDot(benchmark::State& state) {
  test::ScratchDirectory root;
  fs::create_directories(root.path() / "A");
  ProcessCommandLauncher launcher(KELDORAN_COMMAND_PROGRAM);
  for (auto _ : state) {
    CommandOutcome outcome = launcher.run(root.path(), "\\A", "CD..");
    check(outcome.status == LaunchStatus::Ran && outcome.finalDirectory == "\\");
  }
}
BENCHMARK(BM_RunCommandCdDotDot)->Unit(benchmark::kMicrosecond);

void BM_BaselineSpawnTrue(benchmark::State& state) {
  // The floor of any launch: creating and reaping a process that does nothing.
  for (auto _ : state) spawnAndWait("/bin/true", {"true"});
}
BENCHMARK(BM_BaselineSpawnTrue)->Unit(benchmark::kMicrosecond);

void BM_BaselineShellCdDotDot(benchmark::State& state) {
  // A shell that starts and runs one cd, without the launcher's own work around it.
  for (auto _ : state) spawnAndWait("/bin/sh", {"sh", "-c", "cd .."});
}
BENCHMARK(BM_BaselineShellCdDotDot)->Unit(benchmark::kMicrosecond);

// The file work of the disk test through the drive: one write call per unit.
void writeUnits(Drive& drive, const char* path, int units, const char* unit, const char* lineEnd) {
  // Each Drive call counts as succeeding when its result tests false, so every check negates it.
  check(!drive.openForWriting(path));
  for (int i = 0; i < units; ++i) {
    check(!drive.writeText(unit));
    // With a line end each unit takes two writes: 3001 units of "x" plus "\r\n" make 6002 calls
    // and 9003 bytes.
    if (lineEnd) check(!drive.writeText(lineEnd));
  }
  check(!drive.closeAll());
}

void BM_DiskScriptFileWork(benchmark::State& state) {
  test::ScratchDirectory root;
  Drive drive(root.path(), root.path());
  // Every pass removes all it creates, so the next pass starts from the same empty root; anything
  // left over would make makeDirectory fail on the next pass.
  for (auto _ : state) {
    check(!drive.makeDirectory("~KLDTMP~"));
    check(!drive.changeDirectory("~KLDTMP~"));
    for (const char* name : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "30"}) {
      check(!drive.makeDirectory(name));
    }
    check(!drive.changeDirectory("30"));
    // Builds the chain 30\3.1\...\3.9, entering each level, so the files below are written from
    // nine levels under 30.
    for (int k = 1; k <= 9; ++k) {
      std::string name = "3." + std::to_string(k);
      check(!drive.makeDirectory(name));
      check(!drive.changeDirectory(name));
    }
    // Absolute paths put the files in ~KLDTMP~ whatever the current directory; 3001 one-byte
    // writes give 3001 bytes.
    writeUnits(drive, "\\~KLDTMP~\\TEST5.DAT", 3001, "x", nullptr);
    check(!drive.deleteFile("\\~KLDTMP~\\TEST5.DAT"));
    writeUnits(drive, "\\~KLDTMP~\\TEST6.DAT", 3001, "x", nullptr);
    check(!drive.deleteFile("\\~KLDTMP~\\TEST6.DAT"));
    // Climbs before each removal: from 3.9, ".." leads to 3.8 and then 3.9 is removed, ending in
    // 30 once 3.1 is gone.
    for (int k = 9; k >= 1; --k) {
      check(!drive.changeDirectory(".."));
      check(!drive.removeDirectory("3." + std::to_string(k)));
    }
    check(!drive.changeDirectory("\\~KLDTMP~"));
    for (const char* name : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "30"}) {
      check(!drive.removeDirectory(name));
    }
    check(!drive.changeDirectory("\\"));
    check(!drive.makeDirectory("~~KDTEMP"));
    // Relative to the root entered just above; the pair that follows writes 1501 units of "xy",
    // 3002 bytes.
    writeUnits(drive, "~~KDTEMP\\TEST.DAT", 3001, "x", "\r\n");
    check(!drive.deleteFile("\\~~KDTEMP\\TEST.DAT"));
    writeUnits(drive, "~~KDTEMP\\TEST3.DAT", 1501, "xy", nullptr);
    check(!drive.deleteFile("\\~~KDTEMP\\TEST3.DAT"));
    check(!drive.removeDirectory("~~KDTEMP"));
    check(!drive.removeDirectory("~KLDTMP~"));
  }
}
BENCHMARK(BM_DiskScriptFileWork)->Unit(benchmark::kMicrosecond);

// The same host work with bare system calls on whole paths and one write per file.
void rawFile(const std::string& path, std::size_t bytes) {
  // The whole file goes out in one write, against one write per unit through the drive.
  std::string content(bytes, 'x');
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  check(fd >= 0 && ::write(fd, content.data(), content.size()) == ssize_t(bytes));
  check(::close(fd) == 0 && ::unlink(path.c_str()) == 0);
}

void BM_BaselineRawFileWork(benchmark::State& state) {
  test::ScratchDirectory root;
  std::string base = root.path().string();
  for (auto _ : state) {
    std::string tmp = base + "/~KLDTMP~";
    check(::mkdir(tmp.c_str(), 0777) == 0);
    for (const char* name : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "30"}) {
      check(::mkdir((tmp + "/" + name).c_str(), 0777) == 0);
    }
    // chain[0] is 30 and chain[1] to chain[9] are 3.1 to 3.9, each nested in the one before.
    std::vector<std::string> chain = {tmp + "/30"};
    for (int k = 1; k <= 9; ++k) {
      chain.push_back(chain.back() + "/3." + std::to_string(k));
      check(::mkdir(chain.back().c_str(), 0777) == 0);
    }
    rawFile(tmp + "/TEST5.DAT", 3001);
    rawFile(tmp + "/TEST6.DAT", 3001);
    // Removes deepest first and includes 30 at chain[0], which is why the list below leaves 30
    // out.
    for (int k = 9; k >= 0; --k) check(::rmdir(chain[k].c_str()) == 0);
    for (const char* name : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) {
      check(::rmdir((tmp + "/" + name).c_str()) == 0);
    }
    std::string other = base + "/~~KDTEMP";
    check(::mkdir(other.c_str(), 0777) == 0);
    // 9003 and 3002 bytes match the drive's TEST.DAT with line ends and TEST3.DAT of "xy" units.
    rawFile(other + "/TEST.DAT", 9003);
    rawFile(other + "/TEST3.DAT", 3002);
    check(::rmdir(other.c_str()) == 0 && ::rmdir(tmp.c_str()) == 0);
  }
}
BENCHMARK(BM_BaselineRawFileWork)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  using namespace keldoran;
  benchmark::Initialize(&argc, argv);
  perf::FigureReporter reporter;
  // The reporter keeps each result so get can look it up by benchmark name afterwards.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Only the command launch is printed as a figure; the file work benchmarks appear just in the
  // library's own output.
  perf::printFigures("drive_perf", {{"running a command vs spawning /bin/true",
                                     reporter.get("BM_RunCommandCdDotDot"),
                                     reporter.get("BM_BaselineSpawnTrue"), 1.3, "us"}});
  benchmark::Shutdown();
  return 0;
}
