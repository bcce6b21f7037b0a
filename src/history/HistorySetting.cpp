#include "history/HistorySetting.h"

#include <filesystem>
#include <system_error>

#include "history/ServerAddress.h"

namespace keldoran {

bool isHistorySetting(std::string_view value) {
  if (value.empty() || value == "off" || isServerAddress(value)) return true;
  // Another scheme, or a mistyped one, names no server we know; as a path it would make folders.
  if (value.find("://") != std::string_view::npos) return false;
  const std::filesystem::path path{std::string(value)};
  const std::filesystem::path name = path.filename();
  std::error_code error;
  return !name.empty() && name != "." && name != ".." &&
         !std::filesystem::is_directory(path, error);
}

std::variant<HistoryPlace, std::string> readHistorySetting(const EnvironmentLookup& environment) {
  const std::string value = valueOf(environment, kHistoryVariable);
  if (!isHistorySetting(value)) return refusalOf(kHistoryVariable, value, kHistoryAccepted);
  return historyPlaceOf(value, environment);
}

}  // namespace keldoran
