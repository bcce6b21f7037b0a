#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

#include "report/Report.h"

namespace keldoran {

// The largest report file read: a thousand runs with their samples take about a third of it.
inline constexpr std::size_t kLargestReportBytes = std::size_t{16} << 20;

// Reads a report file; only a regular file of at most kLargestReportBytes is read, so a device, a
// FIFO or a huge file is refused at once. On failure, what is wrong with it in a few words.
std::variant<Report, std::string> readReportFile(const std::filesystem::path& file);

}  // namespace keldoran
