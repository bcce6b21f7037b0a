#include "history/StoredReport.h"

#include <array>

namespace keldoran {
namespace {

// The keys that differ from run to run; every other key belongs to the setup.
constexpr std::array<std::string_view, 5> kRunKeys = {"advice", "dateTime", "overall",
                                                      "overallStatistics", "tests"};

bool isRunKey(std::string_view key) {
  for (const std::string_view runKey : kRunKeys)
    if (key == runKey) return true;
  return false;
}

// What lies between an object's braces; none when the text is not braced.
std::optional<std::string_view> insideBraces(std::string_view text) {
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
  return text.substr(1, text.size() - 2);
}

}  // namespace

StoredReport storedReportOf(const nlohmann::json& document) {
  nlohmann::json setup = nlohmann::json::object();
  nlohmann::json run = nlohmann::json::object();
  for (const auto& [key, value] : document.items()) (isRunKey(key) ? run : setup)[key] = value;
  return {setup.dump(), run.dump()};
}

std::optional<std::string> joinedReportText(std::string_view setup, std::string_view run) {
  const auto setupFields = insideBraces(setup);
  const auto runFields = insideBraces(run);
  if (!setupFields || !runFields) return std::nullopt;
  std::string text = "{";
  text += *setupFields;
  if (!setupFields->empty() && !runFields->empty()) text += ',';
  text += *runFields;
  return text + "}";
}

std::int64_t digestOf(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // 64-bit FNV-1a
  for (const unsigned char byte : text) hash = (hash ^ byte) * 0x100000001b3ULL;
  return static_cast<std::int64_t>(hash);
}

}  // namespace keldoran
