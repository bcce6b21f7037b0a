#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "report/Report.h"
#include "report/ReportReader.h"

namespace keldoran {

// Reads a report file; only a regular file of at most kLargestReportBytes is read, so a device, a
// FIFO or a huge file is refused at once. On failure, what is wrong with it in a few words.
std::variant<Report, std::string> readReportFile(const std::filesystem::path& file);

// Whether the file holds a keldoran report, of a version this program reads or not; read the same
// way, so a device or a FIFO is not.
bool isReportFile(const std::filesystem::path& file);

}  // namespace keldoran
