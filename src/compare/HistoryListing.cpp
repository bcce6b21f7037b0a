#include "compare/HistoryListing.h"

#include "compare/LikeWithLike.h"
#include "compare/RunSetups.h"
#include "figures/Statistics.h"

namespace keldoran {

HistoryListing historyListingOf(const ListingSource& source, std::span<const NamedReport> runs,
                                const NamedReport* baseline, const VerdictRules& rules) {
  HistoryListing listing;
  listing.source = source;
  listing.thresholdFraction = rules.thresholdFraction;
  std::vector<const Report*> reports;
  for (const NamedReport& run : runs) reports.push_back(&run.report);
  if (baseline != nullptr) reports.push_back(&baseline->report);
  const RunSetups setups = runSetupsOf(reports);
  const std::vector<std::string> descriptions = setupDescriptions(setups);
  for (std::size_t setup = 0; setup < setups.described.size(); ++setup) {
    ListedSetup listed{setupName(setup), descriptions[setup], {}};
    for (const MeasuredFacet& facet : measuredFacetsOf(*setups.described[setup]))
      if (facet.recorded) listed.facets.emplace_back(facet.name, facet.value);
    listing.setups.push_back(std::move(listed));
  }
  if (baseline != nullptr) {
    listing.baselineName = baseline->name;
    listing.baselineSetup = setups.ofRun.back();
  }

  for (std::size_t index = 0; index < runs.size(); ++index) {
    const Report& report = runs[index].report;
    ListedRun listed{report.dateTime, report.utcSeconds, setups.ofRun[index], {}};
    // Only a run of the same setup is set against it: the baseline, else the one before it.
    const Report* against = nullptr;
    if (baseline != nullptr) {
      if (listing.baselineSetup == listed.setup) against = &baseline->report;
    } else {
      for (std::size_t before = index; before-- > 0;) {
        if (setups.ofRun[before] != listed.setup) continue;
        against = &runs[before].report;
        break;
      }
    }
    for (const ComparedScore score : kComparedScores) {
      const auto values = scoreValuesOf(report, score);
      if (!values || values->empty()) continue;
      ListedScore entry{statisticsOf(*values).median, VerdictWord::NoVerdict};
      const auto earlier = against ? scoreValuesOf(*against, score) : std::nullopt;
      if (earlier && !earlier->empty()) entry.word = verdictOf(*earlier, *values, rules).word;
      listed.scores[static_cast<std::size_t>(score)] = entry;
      listing.scoreShown[static_cast<std::size_t>(score)] = true;
    }
    listing.runs.push_back(std::move(listed));
  }
  return listing;
}

}  // namespace keldoran
