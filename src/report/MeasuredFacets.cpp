/*
 * Describes the facts a report records, using one fixed table in which each fact is marked as part
 * of what was measured or as a candidate cause. The module also builds the same-series test and
 * the one-line measurement summary from these facts. reportFacetsOf evaluates the table against
 * one report and blanks any fact newer than the report's format. measuredTheSame pairs two such
 * lists position by position, which relies on both lists coming from the same table in the same
 * order.
 */
#include "report/MeasuredFacets.h"

#include <cstdio>
#include <functional>
#include <optional>

namespace keldoran {
namespace {

// One table row: valueOf renders the fact as text, with empty text where the report holds nothing.
struct Facet {
  const char* name;
  FacetRole role;
  std::function<std::string(const Report&)> valueOf;
  // Reports older than the fact did not record it: nothing to set against the others.
  int sinceFormatVersion = kOldestReadableReportVersion;
};

// An unknown flag gives empty text, so it reads as not known rather than as no.
std::string yesOrNo(const std::optional<bool>& value) {
  return value ? (*value ? "yes" : "no") : "";
}

// The machine's settings as the run began.
std::function<std::string(const Report&)> atStart(
    std::function<std::string(const MachineState&)> valueOf) {
  // The returned reader keeps its own copy of valueOf; a report without a starting machine state
  // yields empty text.
  return [valueOf](const Report& report) {
    return report.machineAtStart ? valueOf(*report.machineAtStart) : std::string();
  };
}

// Version 3 added the source revision and the machine's state.
constexpr int kMachineStateSinceVersion = 3;

// Rows keep their order in every facet list, which measuredTheSame relies on to pair facts by
// index; rows without a version are read from the oldest readable format on.
const Facet kFacets[] = {
    {"run mode", FacetRole::Measurement, [](const Report& r) { return r.runMode; }},
    {"clock", FacetRole::Measurement, [](const Report& r) { return r.clock; }},
    {"precise minimum", FacetRole::Measurement, preciseMinimumOf},
    {"display", FacetRole::Measurement, measuredDisplayOf},
    {"drive file system", FacetRole::Measurement,
     [](const Report& r) { return r.host.driveFileSystem; }},
    {"processor", FacetRole::Measurement, [](const Report& r) { return r.host.processorModel; }},
    {"cores", FacetRole::Measurement,
     [](const Report& r) {
       // A core count of zero stands for unknown and becomes empty text.
       return r.host.coreCount ? std::to_string(r.host.coreCount) : std::string();
     }},
    {"operating system", FacetRole::Cause, [](const Report& r) { return r.host.operatingSystem; }},
    {"kernel", FacetRole::Cause, [](const Report& r) { return r.host.kernel; }},
    {"compiler", FacetRole::Cause, [](const Report& r) { return r.compiler; }},
    {"build type", FacetRole::Cause, [](const Report& r) { return r.buildType; }},
    {"program version", FacetRole::Cause, [](const Report& r) { return r.programVersion; }},
    {"source revision", FacetRole::Cause,
     [](const Report& r) { return r.sourceRevision.value_or(""); }, kMachineStateSinceVersion},
    {"frequency governor", FacetRole::Cause,
     atStart([](const MachineState& m) { return m.frequencyGovernor.value_or(""); }),
     kMachineStateSinceVersion},
    {"boost", FacetRole::Cause,
     atStart([](const MachineState& m) { return yesOrNo(m.boostEnabled); }),
     kMachineStateSinceVersion},
    {"hypervisor", FacetRole::Cause,
     atStart([](const MachineState& m) { return yesOrNo(m.underHypervisor); }),
     kMachineStateSinceVersion},
    {"battery", FacetRole::Cause,
     atStart([](const MachineState& m) { return yesOrNo(m.onBattery); }),
     kMachineStateSinceVersion},
};

}  // namespace

// Cells, sixel and kitty cost the video test differently: the path is part of the display.
std::string measuredDisplayOf(const Report& report) {
  // Empty parts drop out with their punctuation: display "terminal", no detail and path "kitty"
  // give "terminal, kitty".
  std::string display = report.host.display;
  if (!report.host.displayDetail.empty()) display += " (" + report.host.displayDetail + ")";
  if (!report.host.displayPath.empty()) display += ", " + report.host.displayPath;
  return display;
}

std::string preciseMinimumOf(const Report& report) {
  if (!report.preciseMinimumSeconds) return "";
  char text[64];
  // %g prints the shortest form, so 0.3 gives "0.3 s"; 64 bytes hold any double printed this way.
  std::snprintf(text, sizeof text, "%g s", *report.preciseMinimumSeconds);
  return text;
}

std::vector<ReportFacet> reportFacetsOf(const Report& report) {
  std::vector<ReportFacet> facets;
  for (const Facet& facet : kFacets) {
    // A fact added after the report's format version is marked unrecorded, with empty text, so
    // comparisons skip it instead of treating it as blank.
    const bool recorded = report.formatVersion >= facet.sinceFormatVersion;
    facets.push_back(
        {facet.name, recorded ? facet.valueOf(report) : std::string(), recorded, facet.role});
  }
  return facets;
}

bool measuredTheSame(const Report& first, const Report& second) {
  const std::vector<ReportFacet> ours = reportFacetsOf(first);
  const std::vector<ReportFacet> theirs = reportFacetsOf(second);
  for (std::size_t index = 0; index < ours.size(); ++index) {
    // Causes never split a series, so only measurement facts are compared.
    if (ours[index].role != FacetRole::Measurement) continue;
    // The fact is compared only when both reports recorded it; a recorded empty value on one side
    // against a filled one on the other still counts as a difference.
    if (ours[index].recorded && theirs[index].recorded && ours[index].value != theirs[index].value)
      return false;
  }
  return true;
}

std::string measurementOf(const Report& report) {
  // Run mode, clock and display always appear, and each later part appears only when known: no
  // precise minimum and no drive give "cpu, ticks clock, headless, AMD EPYC, 2 cores".
  std::string line = report.runMode + ", " + report.clock + " clock, " + measuredDisplayOf(report);
  const std::string seconds = preciseMinimumOf(report);
  if (!seconds.empty()) line += ", at least " + seconds;
  if (!report.host.driveFileSystem.empty()) line += ", drive " + report.host.driveFileSystem;
  if (!report.host.processorModel.empty()) line += ", " + report.host.processorModel;
  if (report.host.coreCount > 0) line += ", " + std::to_string(report.host.coreCount) + " cores";
  return line;
}

}  // namespace keldoran
