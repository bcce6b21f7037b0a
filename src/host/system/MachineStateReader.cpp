#include "host/system/MachineStateReader.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace keldoran {
namespace {

namespace fs = std::filesystem;

// The path below the root: "/proc/loadavg" read from a fake root is root/proc/loadavg.
fs::path under(const fs::path& root, const char* path) {
  return root / fs::path(path).relative_path();
}

// A host file's first line without its blanks; empty when the file is not there. Only printable
// characters are kept, so nothing a driver writes can reach a terminal as a control code.
std::optional<std::string> firstLine(const fs::path& file) {
  std::ifstream input(file);
  std::string line;
  if (!input || !std::getline(input, line)) return std::nullopt;
  line.erase(std::remove_if(line.begin(), line.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20 ||
                                                static_cast<unsigned char>(c) >= 0x7f; }),
             line.end());
  const auto first = line.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

std::optional<long long> wholeNumberOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  return value;
}

void readLoadAverages(const fs::path& root, MachineState& state) {
  const auto line = firstLine(under(root, "/proc/loadavg"));
  if (!line) return;
  std::istringstream fields(*line);
  double one = 0, five = 0, fifteen = 0;
  if (!(fields >> one >> five >> fifteen)) return;
  state.loadAverage1Minute = one;
  state.loadAverage5Minutes = five;
  state.loadAverage15Minutes = fifteen;
}

void readFrequency(const fs::path& root, MachineState& state) {
  const fs::path policy = under(root, "/sys/devices/system/cpu/cpu0/cpufreq");
  state.currentFrequencyKilohertz = wholeNumberOf(firstLine(policy / "scaling_cur_freq"));
  state.maximumFrequencyKilohertz = wholeNumberOf(firstLine(policy / "cpuinfo_max_freq"));
  state.frequencyGovernor = firstLine(policy / "scaling_governor");
  // The generic switch says "1" when boost is on; Intel's driver says "1" when turbo is off.
  if (const auto boost = wholeNumberOf(firstLine(under(root, "/sys/devices/system/cpu/cpufreq/boost"))))
    state.boostEnabled = *boost != 0;
  else if (const auto noTurbo = wholeNumberOf(
               firstLine(under(root, "/sys/devices/system/cpu/intel_pstate/no_turbo"))))
    state.boostEnabled = *noTurbo == 0;
}

void readMemory(const fs::path& root, MachineState& state) {
  std::ifstream input(under(root, "/proc/meminfo"));
  std::string key;
  long long kibibytes = 0;
  std::string unit;
  while (input >> key >> kibibytes) {
    std::getline(input, unit);
    if (key == "MemTotal:") state.memoryTotalKibibytes = kibibytes;
    if (key == "MemAvailable:") state.memoryAvailableKibibytes = kibibytes;
  }
}

// The "flags" line of the processor list names "hypervisor" under a virtual machine; a list
// without flags (as on some processors) says nothing either way.
void readHypervisor(const fs::path& root, MachineState& state) {
  std::ifstream input(under(root, "/proc/cpuinfo"));
  std::string line;
  while (std::getline(input, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream flags(line.substr(colon + 1));
    std::string flag;
    bool found = false;
    while (flags >> flag) found = found || flag == "hypervisor";
    state.underHypervisor = found;
    return;
  }
}

// On mains when a mains supply is online; on battery when a battery discharges and no mains
// supply is online; unknown without power supplies (most servers and virtual machines).
void readPowerSupply(const fs::path& root, MachineState& state) {
  std::error_code error;
  fs::directory_iterator supplies(under(root, "/sys/class/power_supply"), error);
  if (error) return;
  bool mainsOnline = false;
  bool batteryDischarging = false;
  for (const fs::directory_entry& supply : supplies) {
    const auto type = firstLine(supply.path() / "type");
    if (type == "Mains" && firstLine(supply.path() / "online") == "1") mainsOnline = true;
    if (type == "Battery" && firstLine(supply.path() / "status") == "Discharging")
      batteryDischarging = true;
  }
  if (mainsOnline) state.onBattery = false;
  else if (batteryDischarging) state.onBattery = true;
}

std::string utcText(std::time_t now) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

MachineState readMachineState(const fs::path& root, std::time_t now) {
  MachineState state;
  state.dateTimeUtc = utcText(now);
  readLoadAverages(root, state);
  readFrequency(root, state);
  readMemory(root, state);
  readHypervisor(root, state);
  readPowerSupply(root, state);
  return state;
}

}  // namespace keldoran
