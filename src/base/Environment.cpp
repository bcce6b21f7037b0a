#include "base/Environment.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/SettingNames.h"
#include "base/UpperCase.h"

namespace keldoran {
namespace {

constexpr std::string_view kSettingPrefix = "KELDORAN_";

// Edits from one text to the other: a character put in, left out, changed, or two neighbours
// swapped ("HISTROY" is one from "HISTORY").
std::size_t editDistance(std::string_view from, std::string_view to) {
  std::vector<std::vector<std::size_t>> distance(from.size() + 1,
                                                 std::vector<std::size_t>(to.size() + 1));
  for (std::size_t i = 0; i <= from.size(); ++i) distance[i][0] = i;
  for (std::size_t j = 0; j <= to.size(); ++j) distance[0][j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t changed = from[i - 1] == to[j - 1] ? 0 : 1;
      distance[i][j] = std::min(
          {distance[i - 1][j] + 1, distance[i][j - 1] + 1, distance[i - 1][j - 1] + changed});
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
        distance[i][j] = std::min(distance[i][j], distance[i - 2][j - 2] + 1);
    }
  }
  return distance[from.size()][to.size()];
}

// The setting a mistyped name most likely meant: the fewest edits, letters in either case, and
// no more than two or a third of the setting's own part of the name.
std::optional<std::string_view> nearestSetting(std::string_view name) {
  const std::string typed = upperCase(name);
  std::optional<std::string_view> nearest;
  std::size_t fewest = 0;
  for (const std::string_view setting : kSettingNames) {
    const std::size_t edits = editDistance(typed, setting);
    const std::size_t allowed =
        std::max<std::size_t>(2, (setting.size() - kSettingPrefix.size()) / 3);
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
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

std::vector<std::string> unknownSettingWarnings(std::span<const std::string> entries) {
  std::vector<std::string> warnings;
  for (const std::string& entry : entries) {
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
  return value != nullptr ? value : "";
}

std::string refusalOf(std::string_view name, std::string_view value, std::string_view accepted) {
  return std::string(name) + "=" + std::string(value) +
         ": not an accepted value (accepted: " + std::string(accepted) + ")";
}

}  // namespace keldoran
