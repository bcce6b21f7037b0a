/*
 * Describes what each report was measured with as named facets and sets reports against each other
 * on them. kFacets fixes each facet's order, its name, how its value is read, the oldest report
 * format that recorded it and an optional note on which scores it sways. measuredFacetsOf reads
 * the facets in that order, and measuredAlike and measuredDifferences compare facets by their
 * index in it. For a report whose format predates a facet, that facet takes no part in any
 * comparison.
 */
#include "compare/LikeWithLike.h"

#include <functional>
#include <optional>

#include "report/MeasuredFacets.h"
#include "base/VisibleText.h"

namespace keldoran {
namespace {

struct Facet {
  const char* name;
  std::function<std::string(const Report&)> valueOf;
  // Reports older than the facet did not record it: nothing to set against the others.
  int sinceFormatVersion = kOldestReadableReportVersion;
  // Which scores a difference in it sways most, said beside it; none when it sways all alike.
  const char* swaysScores = nullptr;
};

// The machine's warnings by their cause, without the figures that vary from run to run:
// "Machine busy", not its load.
std::string machineWarningCauses(const Report& report) {
  // "none" makes two reports without warnings match each other and differ from a report that has
  // some.
  if (report.warnings.empty()) return "none";
  std::string causes;
  for (const std::string& warning : report.warnings) {
    if (!causes.empty()) causes += "; ";
    // Keeps the text before the first colon, or the whole warning when it has none: "Machine busy:
    // load 3.2" gives "Machine busy"; causes join in report order, so the same causes in another
    // order differ.
    causes += warning.substr(0, warning.find(':'));
  }
  return causes;
}

// The order is the facets' index in every comparison; only "machine warnings" has a later starting
// format, 3, so reports in older formats never differ on it.
const Facet kFacets[] = {
    {"run mode", [](const Report& r) { return r.runMode; }},
    {"clock", [](const Report& r) { return r.clock; }},
    {"precise minimum", preciseMinimumOf},
    // The processor test writes its counter to the screen on every pass.
    {"display", measuredDisplayOf, kOldestReadableReportVersion,
     "the processor and video scores depend on it"},
    {"drive file system", [](const Report& r) { return r.host.driveFileSystem; },
     kOldestReadableReportVersion, "the disk score depends on it"},
    {"build type", [](const Report& r) { return r.buildType; }},
    {"compiler", [](const Report& r) { return r.compiler; }},
    {"program version", [](const Report& r) { return r.programVersion; }},
    {"processor", [](const Report& r) { return r.host.processorModel; }},
    {"cores",
     [](const Report& r) {
       // A core count of 0 is taken as unrecorded: an empty value, which the difference lines show
       // as "(not recorded)".
       return r.host.coreCount ? std::to_string(r.host.coreCount) : std::string();
     }},
    {"operating system", [](const Report& r) { return r.host.operatingSystem; }},
    {"kernel", [](const Report& r) { return r.host.kernel; }},
    {"machine warnings", machineWarningCauses, 3},
};

}  // namespace

std::vector<MeasuredFacet> measuredFacetsOf(const Report& report) {
  std::vector<MeasuredFacet> facets;
  for (const Facet& facet : kFacets) {
    // A report older than the facet gets an empty value and recorded false instead of whatever
    // valueOf would read.
    const bool recorded = report.formatVersion >= facet.sinceFormatVersion;
    facets.push_back({facet.name, recorded ? facet.valueOf(report) : std::string(), recorded});
  }
  return facets;
}

bool measuredAlike(const Report& first, const Report& second) {
  const std::vector<MeasuredFacet> ours = measuredFacetsOf(first);
  const std::vector<MeasuredFacet> theirs = measuredFacetsOf(second);
  // Both vectors come from kFacets, so index i names the same facet in each; a facet recorded by
  // only one side never counts as a difference.
  for (std::size_t index = 0; index < ours.size(); ++index)
    if (ours[index].recorded && theirs[index].recorded && ours[index].value != theirs[index].value)
      return false;
  return true;
}

std::vector<std::string> measuredDifferences(std::span<const NamedReport> reports) {
  std::vector<std::vector<MeasuredFacet>> facets;
  for (const NamedReport& named : reports) facets.push_back(measuredFacetsOf(named.report));
  std::vector<std::string> lines;
  for (std::size_t facet = 0; facet < std::size(kFacets); ++facet) {
    std::optional<std::string> first;
    bool differs = false;
    for (const auto& report : facets) {
      // Reports that did not record the facet are skipped; the first one that did sets the value
      // the rest are checked against.
      if (!report[facet].recorded) continue;
      if (!first) first = report[facet].value;
      differs = differs || report[facet].value != *first;
    }
    // A facet that no report recorded, or that only one report recorded, gives no line.
    if (!differs) continue;
    std::string line = std::string(kFacets[facet].name) + " differs";
    if (kFacets[facet].swaysScores != nullptr)
      line += std::string(" (") + kFacets[facet].swaysScores + ")";
    line += ":";
    // Every report is listed, even one that did not record the facet, e.g. "display differs (the
    // processor and video scores depend on it): a.json X, b.json Y".
    for (std::size_t index = 0; index < reports.size(); ++index) {
      const std::string& value = facets[index][facet].value;
      line += std::string(index == 0 ? " " : ", ") + visibleText(reports[index].name) + " " +
              (value.empty() ? "(not recorded)" : visibleText(value));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace keldoran
