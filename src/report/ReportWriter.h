#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "report/Report.h"

namespace keldoran {

// The report as the JSON document the program writes, in the current format version.
nlohmann::json reportJson(const Report& report);

// The document as the bytes of a report file.
std::string reportText(const nlohmann::json& document);

// The report as the bytes of a report file, for includers that do not compile the JSON library.
std::string reportFileText(const Report& report);
// The report in one line, the text that names it in the history: in today's format, or for a
// report older than version 4, the text version 3 wrote of it, so that it is known again.
std::string compactReportText(const Report& report);

}  // namespace keldoran
