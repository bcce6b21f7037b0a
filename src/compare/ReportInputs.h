#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "compare/CompareOutcome.h"
#include "compare/Comparison.h"

namespace keldoran {

// Every report the command names, or none when one cannot be read: each such said in one line.
std::optional<std::vector<NamedReport>> readReports(const std::vector<std::string>& files,
                                                    CompareOutcome& outcome);

// A line for each report named again after an earlier name of the same file, which is then
// compared with itself.
std::vector<std::string> repeatedReportLines(const std::vector<std::string>& files);

// Why the picture may not be written at `path`, which must never take the place of a report or
// of the history the command reads; none when it may.
std::optional<std::string> pictureRefusal(const std::string& path,
                                          const std::vector<std::string>& reports,
                                          const std::optional<std::filesystem::path>& history);

// The picture written at `path`; a failure said in one line, status 1.
void writePicture(const std::string& path, const std::string& picture, CompareOutcome& outcome);

}  // namespace keldoran
