/*
 * Reads each KELDORAN_* environment variable through the given lookup, checks it with its row's
 * own test or against the row's listed words, and stores it, or the row's default when unset, in a
 * map keyed by name. Settings::read walks kRows in order and stops at the first rejected value,
 * returning a one-line message instead of any settings. Afterwards, value looks names up in that
 * map.
 */
#include "console/host/system/Settings.h"

#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/Verify.h"
#include "console/host/system/RunSettings.h"

namespace keldoran {
namespace {

bool anyValue(std::string_view) {
  return true;
}

bool isRunCount(std::string_view value) {
  return isAutomaticRunsSetting(value) || runCountSetting(value).has_value();
}

bool isMaximumSeconds(std::string_view value) {
  return maximumSecondsSetting(value).has_value();
}

bool isMinimumSeconds(std::string_view value) {
  return minimumSecondsSetting(value).has_value();
}

// "off", or a file to record into: a directory cannot be one.
bool isHistoryValue(std::string_view value) {
  std::error_code error;
  // With an error_code, is_directory reports false instead of throwing, so a path that does not
  // exist yet is accepted as a file to create.
  return value == "off" ||
         !std::filesystem::is_directory(std::filesystem::path(std::string(value)), error);
}

bool isDirectory(std::string_view value) {
  std::error_code error;
  // Here the same false result rejects a missing path, so the drive must already exist.
  return std::filesystem::is_directory(std::filesystem::path(std::string(value)), error);
}

// Defaults are stored without passing through `accepts` or isOneOf.
constexpr std::array<SettingRow, 9> kRows{{
    {"KELDORAN_DISPLAY", "auto", "auto, terminal, window, none", nullptr},
    {"KELDORAN_CLOCK", "ticks", "ticks, precise", nullptr},
    {"KELDORAN_DRIVE", "", "the path of an existing directory", isDirectory},
    {"KELDORAN_SCREENSHOT", "", "the path of a PNG file to write", anyValue},
    {"KELDORAN_REPORT", "", "the path of a JSON file to write", anyValue},
    {"KELDORAN_RUNS", "1", "a whole number from 1 to 1000, or auto", isRunCount},
    {"KELDORAN_MAX_SECONDS", "300", "whole seconds from 1 to 86400", isMaximumSeconds},
    {"KELDORAN_MIN_SECONDS", "1", "seconds above 0 and at most 3600, such as 1 or 0.5",
     isMinimumSeconds},
    {"KELDORAN_HISTORY", "", "the path of a SQLite file (not a directory), or off",
     isHistoryValue},
}};

bool isOneOf(std::string_view value, std::string_view words) {
  constexpr std::string_view kSeparator = ", ";
  // Example: "window" against "auto, terminal, window, none" compares "auto" and drops six
  // characters, then "terminal", then matches. On the last word, find gives npos, so substr takes
  // the rest and the whole view is dropped.
  while (!words.empty()) {
    const std::size_t end = words.find(kSeparator);
    if (words.substr(0, end) == value) return true;
    words.remove_prefix(end == std::string_view::npos ? words.size() : end + kSeparator.size());
  }
  return false;
}

}  // namespace

std::variant<Settings, std::string> Settings::read(const EnvironmentLookup& lookup) {
  Settings settings;
  for (const SettingRow& row : kRows) {
    const char* given = lookup(std::string(row.name).c_str());
    // An empty variable counts as unset, so the default applies.
    const std::string value = given != nullptr && *given != '\0' ? given : "";
    if (!value.empty()) {
      const bool accepted = row.accepts ? row.accepts(value) : isOneOf(value, row.acceptedText);
      if (!accepted) {
        return std::string(row.name) + "=" + value +
               ": not an accepted value (accepted: " + std::string(row.acceptedText) + ")";
      }
    }
    settings.values_.emplace(row.name, value.empty() ? std::string(row.defaultValue) : value);
  }
  return settings;
}

const std::string& Settings::value(std::string_view name) const {
  const auto found = values_.find(name);
  verify(found != values_.end(), "a setting read by name is in the table");
  return found->second;
}

}  // namespace keldoran
