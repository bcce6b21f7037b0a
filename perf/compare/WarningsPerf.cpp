// The warnings of many reports gathered into one list, each kind once: 200,000 distinct warnings
// (6,250 reports of 32, the most a list holds) against a tenth of them. Gathered in linear time
// the ratio is near 10; a search of the kinds so far for each warning makes it near 100.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "compare/ReportWarnings.h"
#include "figures/FigureWarnings.h"
#include "support/Figures.h"

namespace {

using namespace keldoran;
using Clock = std::chrono::steady_clock;

// Reports whose every warning is a kind of its own: its words differ, not only its figures.
std::vector<Report> reportsOfDistinctWarnings(std::size_t reports) {
  std::vector<Report> made(reports);
  std::size_t kind = 0;
  for (Report& report : made)
    for (std::size_t line = 0; line < kMostWarnings; ++line, ++kind)
      report.warnings.push_back("Frequency governor \"governor " + std::string(kind % 26 + 1, 'x') +
                                "-" + std::string(1, static_cast<char>('a' + kind / 26 % 26)) +
                                std::string(1, static_cast<char>('a' + kind / 676 % 26)) +
                                std::string(1, static_cast<char>('a' + kind / 17576 % 26)) +
                                "\", not \"performance\" at 48% of 2 cores");
  return made;
}

// Seconds to gather the reports' warnings, and how many kinds came out.
std::pair<double, std::size_t> gatheringSeconds(const std::vector<Report>& reports) {
  std::vector<const Report*> pointers;
  for (const Report& report : reports) pointers.push_back(&report);
  const auto start = Clock::now();
  const std::vector<std::string> lines = gatheredWarnings(pointers, "runs");
  return {std::chrono::duration<double>(Clock::now() - start).count(), lines.size()};
}

}  // namespace

int main() {
  const auto [tenthSeconds, tenthKinds] = gatheringSeconds(reportsOfDistinctWarnings(625));
  const auto [wholeSeconds, wholeKinds] = gatheringSeconds(reportsOfDistinctWarnings(6250));
  std::printf("%zu and %zu distinct warnings gathered into %zu and %zu lines\n",
              625 * kMostWarnings, 6250 * kMostWarnings, tenthKinds, wholeKinds);
  perf::printFigures("warnings_perf", {{"200,000 distinct warnings gathered (s; baseline: 20,000)",
                                        wholeSeconds, tenthSeconds, 15, "s"}});
  return tenthKinds == 625 * kMostWarnings && wholeKinds == 6250 * kMostWarnings ? 0 : 1;
}
