#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "report/Report.h"

namespace keldoran {

// The report as the JSON document the program writes, in the current format version.
nlohmann::json reportJson(const Report& report);

// The document as the bytes of a report file.
std::string reportText(const nlohmann::json& document);

}  // namespace keldoran
