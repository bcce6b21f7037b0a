#pragma once

#include <optional>
#include <string>

namespace keldoran {

// What the host says about the machine at one moment; a field the host does not offer is empty,
// never guessed.
struct MachineState {
  std::string dateTimeUtc;  // ISO 8601, "2026-12-13T10:44:43Z"
  std::optional<double> loadAverage1Minute;
  std::optional<double> loadAverage5Minutes;
  std::optional<double> loadAverage15Minutes;
  std::optional<long long> currentFrequencyKilohertz;  // of the first processor
  std::optional<long long> maximumFrequencyKilohertz;
  std::optional<std::string> frequencyGovernor;
  std::optional<bool> boostEnabled;  // turbo or boost, where the host says
  std::optional<long long> memoryTotalKibibytes;
  std::optional<long long> memoryAvailableKibibytes;
  std::optional<bool> underHypervisor;
  std::optional<bool> onBattery;  // false: on mains power

  bool operator==(const MachineState&) const = default;
};

}  // namespace keldoran
