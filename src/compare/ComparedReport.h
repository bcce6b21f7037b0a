#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Workload.h"
#include "report/Report.h"

namespace keldoran {

// The figures of one report that the comparison sets side by side.
struct ComparedFigure {
  double score = 0.0;                            // the median of the runs
  std::optional<double> coefficientOfVariation;  // only with more than one run
};

struct ComparedReport {
  std::string name;  // the file as given on the command line
  int formatVersion = 0;
  std::string runMode;
  std::string clock;
  std::string display;  // back-end, with the terminal or video driver in brackets
  int runs = 1;
  std::array<std::optional<ComparedFigure>, kWorkloadCount> workloadFigures;  // by workload
  std::optional<ComparedFigure> overall;
  std::vector<std::string> warnings;  // every line the report warns with

  const std::optional<ComparedFigure>& figure(Workload workload) const {
    return workloadFigures[indexOf(workload)];
  }
};

// The figures of a report that was read, its text made safe to show on a terminal.
ComparedReport comparedReportOf(const std::string& name, const Report& report);

// Reads a report file; on failure, what is wrong with it in a few words.
std::variant<ComparedReport, std::string> readComparedReport(const std::filesystem::path& file);

// The same from text already read, named `name`.
std::variant<ComparedReport, std::string> parseComparedReport(const std::string& name,
                                                              const std::string& text);

}  // namespace keldoran
