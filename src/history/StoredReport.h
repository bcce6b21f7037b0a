#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace keldoran {

// A report as the history keeps it, in two compact JSON objects: its setup (machine, build,
// program, clock: the same for many runs, so kept once) and the run's own figures and time.
struct StoredReport {
  std::string setup;
  std::string run;
};

StoredReport storedReportOf(const nlohmann::json& document);

// The report's text again, for the report reader; none when a part is not a JSON object's text.
std::optional<std::string> joinedReportText(std::string_view setup, std::string_view run);

// A stable digest of a text, so one report imported twice is one row and a setup is kept once.
std::int64_t digestOf(std::string_view text);

}  // namespace keldoran
