#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

#include "report/Report.h"

namespace keldoran {

// The largest report file read, and the largest report the history gives back: a thousand runs
// with every repetition, as this project's machine measures them when idle, take 6 MiB.
inline constexpr std::size_t kLargestReportBytes = std::size_t{16} << 20;

// Reads a report file; only a regular file of at most kLargestReportBytes is read, so a device, a
// FIFO or a huge file is refused at once. On failure, what is wrong with it in a few words.
std::variant<Report, std::string> readReportFile(const std::filesystem::path& file);

// Whether the file holds a keldoran report, of a version this program reads or not; read the same
// way, so a device or a FIFO is not.
bool isReportFile(const std::filesystem::path& file);

}  // namespace keldoran
