#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keldoran {

// The value of a variable of the environment, or nullptr when unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The process's own environment: the one place either program reads it.
EnvironmentLookup processEnvironment();

// The whole of it, "NAME=value" each, for a program started with the same environment.
std::vector<std::string> processEnvironmentEntries();

// One line for each KELDORAN_ variable of `entries` ("NAME=value") that neither program reads,
// naming the setting nearest to it when one is: "unknown setting KELDORAN_RUN; did you mean
// KELDORAN_RUNS?".
std::vector<std::string> unknownSettingWarnings(std::span<const std::string> entries);

// A variable's value; unset reads as empty.
std::string valueOf(const EnvironmentLookup& environment, std::string_view name);

// The one line a setting's refused value gets: "KELDORAN_RUNS=0: not an accepted value (accepted:
// a whole number from 1 to 1000, or auto)".
std::string refusalOf(std::string_view name, std::string_view value, std::string_view accepted);

}  // namespace keldoran
