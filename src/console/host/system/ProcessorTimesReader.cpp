#include "console/host/system/ProcessorTimesReader.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

namespace keldoran {
namespace {

namespace fs = std::filesystem;

// The first line of /proc/stat sums every core: user nice system idle iowait irq softirq steal
// (guest time is inside user and nice already); a line "cpuN" follows for each core.
struct MachineTicks {
  long long busy = 0;
  long long steal = 0;
  unsigned cores = 0;
};

std::optional<MachineTicks> readMachineTicks(const fs::path& file) {
  std::ifstream input(file);
  std::string line;
  if (!input || !std::getline(input, line)) return std::nullopt;
  std::istringstream fields(line);
  std::string label;
  std::array<long long, 8> ticks{};
  fields >> label;
  for (long long& value : ticks) fields >> value;
  if (label != "cpu" || !fields) return std::nullopt;
  const auto [user, nice, system, idle, ioWait, irq, softIrq, steal] = ticks;
  MachineTicks machine{user + nice + system + irq + softIrq, steal, 0};
  while (std::getline(input, line) && line.rfind("cpu", 0) == 0) {
    if (line.size() > 3 && line[3] >= '0' && line[3] <= '9') ++machine.cores;
  }
  if (machine.cores == 0) return std::nullopt;
  return machine;
}

// utime, stime, cutime and cstime: the 14th to 17th fields, counted after the name in
// parentheses, which may itself hold blanks and parentheses.
std::optional<long long> readOwnTicks(const fs::path& file) {
  std::ifstream input(file);
  std::string line;
  if (!input || !std::getline(input, line)) return std::nullopt;
  const auto nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string skipped;
  for (int field = 3; field < 14; ++field) fields >> skipped;
  long long own = 0;
  for (int field = 14; field <= 17; ++field) {
    long long value = 0;
    fields >> value;
    own += value;
  }
  if (!fields) return std::nullopt;
  return own;
}

}  // namespace

std::optional<ProcessorTimes> readProcessorTimes(const fs::path& root, long ticksPerSecond) {
  if (ticksPerSecond <= 0) return std::nullopt;
  const auto machine = readMachineTicks(root / "proc/stat");
  const auto own = readOwnTicks(root / "proc/self/stat");
  if (!machine || !own) return std::nullopt;
  const auto seconds = [ticksPerSecond](long long ticks) {
    return static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
  };
  return ProcessorTimes{seconds(machine->busy), seconds(machine->steal), seconds(*own),
                        machine->cores};
}

std::optional<ProcessorTimes> SystemProcessorMeter::read() {
  return readProcessorTimes("/", sysconf(_SC_CLK_TCK));
}

}  // namespace keldoran
