#include "compare/LikeWithLike.h"

#include <cstdio>
#include <functional>

#include "report/VisibleText.h"

namespace keldoran {
namespace {

struct Facet {
  const char* name;
  std::function<std::string(const Report&)> valueOf;
};

// Cells, sixel and kitty cost the video test differently: the path is part of the display.
std::string displayOf(const Report& report) {
  std::string display = report.host.display;
  if (!report.host.displayDetail.empty()) display += " (" + report.host.displayDetail + ")";
  if (!report.host.displayPath.empty()) display += ", " + report.host.displayPath;
  return display;
}

std::string secondsOf(const Report& report) {
  if (!report.preciseMinimumSeconds) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%g s", *report.preciseMinimumSeconds);
  return text;
}

const Facet kFacets[] = {
    {"run mode", [](const Report& r) { return r.runMode; }},
    {"clock", [](const Report& r) { return r.clock; }},
    {"precise minimum", secondsOf},
    {"display", displayOf},
    {"drive file system", [](const Report& r) { return r.host.driveFileSystem; }},
    {"build type", [](const Report& r) { return r.buildType; }},
    {"compiler", [](const Report& r) { return r.compiler; }},
    {"program version", [](const Report& r) { return r.programVersion; }},
    {"processor", [](const Report& r) { return r.host.processorModel; }},
    {"cores", [](const Report& r) { return r.host.coreCount ? std::to_string(r.host.coreCount)
                                                            : std::string(); }},
    {"operating system", [](const Report& r) { return r.host.operatingSystem; }},
    {"kernel", [](const Report& r) { return r.host.kernel; }},
};

}  // namespace

std::vector<std::string> measuredDifferences(std::span<const NamedReport> reports) {
  std::vector<std::string> lines;
  for (const Facet& facet : kFacets) {
    bool differs = false;
    for (const NamedReport& named : reports)
      differs = differs || facet.valueOf(named.report) != facet.valueOf(reports.front().report);
    if (!differs) continue;
    std::string line = std::string(facet.name) + " differs:";
    for (std::size_t index = 0; index < reports.size(); ++index) {
      const std::string value = facet.valueOf(reports[index].report);
      line += std::string(index == 0 ? " " : ", ") + visibleText(reports[index].name) + " " +
              (value.empty() ? "(not recorded)" : visibleText(value));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace keldoran
