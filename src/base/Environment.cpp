/*
 * Reads the process environment and checks its KELDORAN_ names against the known ones.
 * unknownSettingWarnings skips the setting and preloaded-helper names, and for every other name
 * asks nearestSetting for the known setting fewest edits away, compared in upper case. valueOf and
 * refusalOf are the helpers for reading a setting's value and wording a refused one.
 */
#include "base/Environment.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/EditDistance.h"
#include "base/SettingNames.h"
#include "base/UpperCase.h"

namespace keldoran {
namespace {

constexpr std::string_view kSettingPrefix = "KELDORAN_";

// The setting a mistyped name most likely meant: the fewest edits, letters in either case, and
// no more than two or a third of the setting's own part of the name.
std::optional<std::string_view> nearestSetting(std::string_view name) {
  const std::string typed = upperCase(name);
  std::optional<std::string_view> nearest;
  std::size_t fewest = 0;
  for (const std::string_view setting : kSettingNames) {
    const std::size_t edits = editDistance(typed, setting);
    // Only the part after the prefix counts: KELDORAN_MAX_SECONDS has 11 letters there, and 11 / 3
    // gives 3 edits; KELDORAN_RUNS gets the floor of 2.
    const std::size_t allowed =
        std::max<std::size_t>(2, (setting.size() - kSettingPrefix.size()) / 3);
    // The strict "fewer" keeps the earliest of equally near settings, in kSettingNames order.
    if (edits <= allowed && (!nearest || edits < fewest)) {
      nearest = setting;
      fewest = edits;
    }
  }
  return nearest;
}

}  // namespace

EnvironmentLookup processEnvironment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

std::vector<std::string> processEnvironmentEntries() {
  std::vector<std::string> entries;
  // environ is the process's own list, ended by a null pointer.
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

std::vector<std::string> unknownSettingWarnings(std::span<const std::string> entries) {
  std::vector<std::string> warnings;
  for (const std::string& entry : entries) {
    // An entry without '=' makes find return npos, so the whole entry is taken as the name.
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    if (!name.starts_with(kSettingPrefix)) continue;
    const auto known = [name](std::string_view other) { return other == name; };
    if (std::ranges::any_of(kSettingNames, known) ||
        std::ranges::any_of(kPreloadedHelperVariables, known))
      continue;
    std::string warning = "unknown setting " + std::string(name);
    if (const auto nearest = nearestSetting(name))
      warning += "; did you mean " + std::string(*nearest) + "?";
    warnings.push_back(std::move(warning));
  }
  return warnings;
}

std::string valueOf(const EnvironmentLookup& environment, std::string_view name) {
  const char* value = environment(std::string(name).c_str());
  // Unset and set to empty read the same.
  return value != nullptr ? value : "";
}

std::string refusalOf(std::string_view name, std::string_view value, std::string_view accepted) {
  return std::string(name) + "=" + std::string(value) +
         ": not an accepted value (accepted: " + std::string(accepted) + ")";
}

}  // namespace keldoran
