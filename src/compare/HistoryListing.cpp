#include "compare/HistoryListing.h"

#include <algorithm>
#include <cstdio>

#include "figures/Statistics.h"
#include "report/VisibleText.h"

namespace keldoran {

std::string historyListing(std::span<const NamedReport> runs, const NamedReport* baseline,
                           const VerdictRules& rules) {
  std::string text = baseline ? "against " + visibleText(baseline->name) + "\n" : "";
  if (runs.empty()) return text + "no recorded runs\n";
  char line[160];
  std::snprintf(line, sizeof line, "%-24s  %-12s", "date and time", "host");
  text += line;
  for (const ComparedScore score : kComparedScores) {
    std::snprintf(line, sizeof line, "  %-16s", scoreLabel(score));
    text += line;
  }
  while (text.back() == ' ') text.pop_back();
  text += "\n";
  for (std::size_t index = 0; index < runs.size(); ++index) {
    const NamedReport* against = baseline ? baseline : index > 0 ? &runs[index - 1] : nullptr;
    std::snprintf(line, sizeof line, "%-24s  %-12s", visibleText(runs[index].report.dateTime).c_str(),
                  visibleText(runs[index].name).substr(0, 12).c_str());
    text += line;
    for (const ComparedScore score : kComparedScores) {
      const auto values = scoreValuesOf(runs[index].report, score);
      std::string cell = "-";
      if (values) {
        std::snprintf(line, sizeof line, "%.15g", statisticsOf(*values).median);
        cell = line;
        const auto before = against ? scoreValuesOf(against->report, score) : std::nullopt;
        const VerdictWord word =
            before ? verdictOf(*before, *values, rules).word : VerdictWord::NoVerdict;
        if (word != VerdictWord::NoVerdict) cell += std::string(" ") + verdictWordText(word);
      }
      std::snprintf(line, sizeof line, "  %-16s", cell.c_str());
      text += line;
    }
    while (text.back() == ' ') text.pop_back();
    text += "\n";
  }
  return text;
}

}  // namespace keldoran
