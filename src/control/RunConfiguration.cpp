#include "control/RunConfiguration.h"

#include "base/Verify.h"
#include "control/SettingsTable.h"

namespace keldoran {

std::string_view nameOf(DisplaySetting display) {
  switch (display) {
    case DisplaySetting::Auto:
      return "auto";
    case DisplaySetting::Terminal:
      return "terminal";
    case DisplaySetting::Window:
      return "window";
    case DisplaySetting::None:
      return "none";
  }
  return "auto";
}

std::variant<RunConfiguration, std::string> readRunConfiguration(
    const EnvironmentLookup& lookup, const std::filesystem::path& startDirectory) {
  RunConfiguration configuration;
  configuration.startDirectory = startDirectory;
  for (const SettingRow& row : settingRows()) {
    const char* given = lookup(std::string(row.name).c_str());
    const std::string_view value = given != nullptr && *given != '\0' ? given : "";
    if (value.empty()) {
      verify(row.parse(row.defaultValue, configuration), "a setting accepts its own default");
      continue;
    }
    if (!row.parse(value, configuration)) {
      return std::string(row.name) + "=" + std::string(value) +
             ": not an accepted value (accepted: " + row.accepted + ")";
    }
  }
  return configuration;
}

}  // namespace keldoran
