#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "report/Report.h"

namespace keldoran {

// The largest report file read, and the largest report the history gives back: a thousand runs
// with every repetition, as this project's machine measures them when idle, take 6 MiB.
inline constexpr std::size_t kLargestReportBytes = std::size_t{16} << 20;

// Reads a report's text, of any version from kOldestReadableReportVersion to kReportFormatVersion;
// on failure, what is wrong with it in a few words (text from the file made visible). Version 1's
// headless display, then called "none", reads as "headless".
std::variant<Report, std::string> parseReport(std::string_view text);

// Whether the text is a keldoran report, of a version this program reads or not.
bool isReportText(std::string_view text);

}  // namespace keldoran
