#include "host/system/ProcessorTimesReader.h"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

namespace keldoran {
namespace {

double secondsOf(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// User and system time of the process itself, or of the children it has waited for.
double processorSecondsOf(int who) {
  rusage usage{};
  if (getrusage(who, &usage) != 0) return 0.0;
  return secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
}

}  // namespace

// The first line of /proc/stat sums every core: user nice system idle iowait irq softirq steal
// (guest time is inside user and nice already); a line "cpuN" follows for each core.
std::optional<ProcessorTimes> readMachineProcessorTimes(const std::filesystem::path& root,
                                                        long ticksPerSecond) {
  std::ifstream input(root / "proc/stat");
  std::string line;
  if (ticksPerSecond <= 0 || !input || !std::getline(input, line)) return std::nullopt;
  std::istringstream fields(line);
  std::string label;
  std::array<long long, 8> ticks{};
  fields >> label;
  for (long long& value : ticks) fields >> value;
  if (label != "cpu" || !fields) return std::nullopt;
  const auto [user, nice, system, idle, ioWait, irq, softIrq, steal] = ticks;
  unsigned cores = 0;
  while (std::getline(input, line) && line.rfind("cpu", 0) == 0) {
    if (line.size() > 3 && line[3] >= '0' && line[3] <= '9') ++cores;
  }
  if (cores == 0) return std::nullopt;
  const auto seconds = [ticksPerSecond](long long count) {
    return static_cast<double>(count) / static_cast<double>(ticksPerSecond);
  };
  return ProcessorTimes{seconds(user + nice + system + irq + softIrq), seconds(steal), 0.0, cores,
                        seconds(1)};
}

std::optional<ProcessorTimes> SystemProcessorMeter::read() {
  std::optional<ProcessorTimes> times = readMachineProcessorTimes("/", sysconf(_SC_CLK_TCK));
  if (times)
    times->ownSeconds = processorSecondsOf(RUSAGE_SELF) + processorSecondsOf(RUSAGE_CHILDREN);
  return times;
}

}  // namespace keldoran
