#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/Environment.h"
#include "control/RunConfiguration.h"

namespace keldoran {

// One KELDORAN_* setting: how it is read, and how the README and a refusal describe it.
struct SettingRow {
  std::string_view name;
  // Parsed when the variable is unset or empty.
  std::string_view defaultValue;
  // Takes a value into the configuration; false when the value is not one it accepts.
  bool (*parse)(std::string_view value, RunConfiguration& configuration) = nullptr;
  std::string accepted;          // what a refusal lists as accepted
  std::string meaning;           // the README's meaning column
  std::string_view defaultNote;  // the README's default column, after the default value if any
};

// Every setting, in the order they are read.
std::span<const SettingRow> settingRows();

// The README's settings table, header included, one line per setting.
std::string settingsTableText();

// Reads the host's variables, then every setting of the table, from the environment; the first
// value a setting does not accept gives one line saying so instead.
std::variant<RunConfiguration, std::string> readRunConfiguration(
    const EnvironmentLookup& environment, const std::filesystem::path& startDirectory);

}  // namespace keldoran
