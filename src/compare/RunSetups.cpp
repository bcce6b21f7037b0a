/*
 * Groups runs into setups by what they measured, then names and describes each setup. runSetupsOf
 * numbers setups in order of first appearance, and the first run of each setup stands for it.
 * setupDescriptions reads each setup's facets from that run. It names run mode, clock and display,
 * plus any measurement facet whose value differs between setups.
 */
#include "compare/RunSetups.h"

#include <string_view>

#include "report/MeasuredFacets.h"

namespace keldoran {
namespace {

// The facets every description names, whether or not the setups differ in them.
bool isAlwaysNamed(std::string_view facet) {
  return facet == "run mode" || facet == "clock" || facet == "display";
}

}  // namespace

RunSetups runSetupsOf(std::span<const Report* const> runs) {
  RunSetups setups;
  for (const Report* run : runs) {
    std::size_t setup = 0;
    // Each run is checked against the setups found so far; a run matching none gets the next
    // number.
    while (setup < setups.described.size() && !measuredTheSame(*setups.described[setup], *run))
      ++setup;
    if (setup == setups.described.size()) setups.described.push_back(run);
    setups.ofRun.push_back(setup);
  }
  return setups;
}

std::string setupName(std::size_t setup) {
  std::string name;
  // Bijective base 26: setup 0 gives "A" and 25 gives "Z", while setup 27 makes rest 28, giving
  // "B", then rest 1, giving "A", so "AB".
  for (std::size_t rest = setup + 1; rest > 0; rest = (rest - 1) / 26)
    name.insert(name.begin(), static_cast<char>('A' + (rest - 1) % 26));
  return name;
}

std::vector<std::string> setupDescriptions(const RunSetups& setups) {
  std::vector<std::vector<ReportFacet>> facets;
  for (const Report* report : setups.described) facets.push_back(reportFacetsOf(*report));
  std::vector<std::string> descriptions;
  for (const std::vector<ReportFacet>& own : facets) {
    std::string runMode, clock, display, others;
    for (std::size_t facet = 0; facet < own.size(); ++facet) {
      const ReportFacet& mine = own[facet];
      if (mine.name == std::string_view("run mode")) runMode = mine.value;
      if (mine.name == std::string_view("clock")) clock = mine.value + " clock";
      if (mine.name == std::string_view("display")) display = mine.value;
      // A series is what was measured: its causes may differ within it.
      if (mine.role != FacetRole::Measurement) continue;
      if (isAlwaysNamed(mine.name) || !mine.recorded || mine.value.empty()) continue;
      bool differs = false;
      for (const std::vector<ReportFacet>& other : facets)
        differs = differs || (other[facet].recorded && other[facet].value != mine.value);
      if (differs) others += std::string("; ") + mine.name + " " + mine.value;
    }
    // A missing part stays empty, e.g. ", , headless" with no run mode or clock.
    descriptions.push_back(runMode + ", " + clock + ", " + display + others);
  }
  return descriptions;
}

}  // namespace keldoran
