#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "report/Report.h"

namespace keldoran {

// Runs sorted by what they measured (report/MeasuredFacets: run mode, clock, precise minimum,
// display, drive, processor, cores): runs that measured the same way share a setup, one series of
// the history, whatever their build or system, and only runs of one setup are set against each
// other. Setups are numbered in the order they first appear.
struct RunSetups {
  std::vector<std::size_t> ofRun;        // each run's setup
  std::vector<const Report*> described;  // each setup's first run, which stands for it
};

RunSetups runSetupsOf(std::span<const Report* const> runs);

// A setup's short name: "A" to "Z", then "AA", "AB", and so on.
std::string setupName(std::size_t setup);

// Each setup in a few words, as a report's own text (not yet made safe to show): its run mode,
// clock and display ("cpu, precise clock, headless"), then each other facet in which the setups
// differ ("; program version 4.00").
std::vector<std::string> setupDescriptions(const RunSetups& setups);

}  // namespace keldoran
