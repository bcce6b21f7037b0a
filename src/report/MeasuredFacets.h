#pragma once

#include <string>
#include <vector>

#include "report/Report.h"

namespace keldoran {

// What a fact a report records is to a machine's history: part of what was measured, so runs
// that differ in it belong to different series; or a candidate cause, which never splits a
// series and is named where the series changes level.
enum class FacetRole { Measurement, Cause };

struct ReportFacet {
  const char* name = "";
  std::string value;      // empty when the report did not record it
  bool recorded = false;  // false: the report is older than the fact, so nothing is set against it
  FacetRole role = FacetRole::Measurement;
};

// Every fact, always in the same order: first what was measured (run mode, clock, precise minimum,
// display, drive file system, processor, cores), then the candidate causes (operating system,
// kernel, compiler, build type, program version, source revision, frequency governor, boost,
// hypervisor, battery).
std::vector<ReportFacet> reportFacetsOf(const Report& report);

// The display the figures were measured on, with its detail and path: "terminal (xterm), kitty".
std::string measuredDisplayOf(const Report& report);

// The least time the precise clock repeated each test for: "0.3 s"; empty without one.
std::string preciseMinimumOf(const Report& report);

// Whether two reports measured the same way: no fact of the measurement that both recorded
// differs, so their runs belong to one series.
bool measuredTheSame(const Report& first, const Report& second);

// What was measured, in one line of the report's own text: "cpu, precise clock, headless, at least
// 0.3 s, drive tmpfs, AMD EPYC, 2 cores".
std::string measurementOf(const Report& report);

}  // namespace keldoran
