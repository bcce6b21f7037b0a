#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "report/Report.h"

namespace keldoran {

// Reads a report's text, of any version from kOldestReadableReportVersion to kReportFormatVersion;
// on failure, what is wrong with it in a few words (text from the file made visible). Version 1's
// headless display, then called "none", reads as "headless".
std::variant<Report, std::string> parseReport(std::string_view text);

// Whether the text is a keldoran report, of a version this program reads or not.
bool isReportText(std::string_view text);

}  // namespace keldoran
