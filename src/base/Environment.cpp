#include "base/Environment.h"

#include <unistd.h>

#include <cstdlib>

namespace keldoran {

EnvironmentLookup processEnvironment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

std::vector<std::string> processEnvironmentEntries() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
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
