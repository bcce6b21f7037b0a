#include "compare/Comparison.h"

#include <algorithm>

#include "figures/Statistics.h"

namespace keldoran {

// The names come from the table beside the workloads'; their literals end in a NUL.
const char* scoreLabel(ScoreKind score) {
  return scoreNameOf(score).data();
}

const char* scoreKey(ScoreKind score) {
  return scoreKeyOf(score).data();
}

std::optional<std::vector<double>> scoreValuesOf(const Report& report, ScoreKind score) {
  if (score == ScoreKind::Overall) {
    if (!report.overall) return std::nullopt;
    if (report.overallStatistics && !report.overallStatistics->values.empty())
      return report.overallStatistics->values;
    return std::vector<double>{*report.overall};
  }
  const auto& test = report.test(*workloadOf(score));
  if (!test) return std::nullopt;
  if (!test->statistics.values.empty()) return test->statistics.values;
  return std::vector<double>{test->score};
}

Comparison compareAgainstFirst(std::span<const NamedReport> reports, const VerdictRules& rules) {
  Comparison comparison;
  comparison.thresholdFraction = rules.thresholdFraction;
  for (const NamedReport& named : reports) {
    ReportVerdicts entry{comparedReportOf(named.name, named.report), {}};
    for (const ScoreKind score : kScoreKinds) {
      auto values = scoreValuesOf(named.report, score);
      if (!values) continue;
      const Statistics statistics = statisticsOf(*values);
      ScoreVerdict verdict{*values, statistics.median, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt};
      if (values->size() > 1) {
        verdict.coefficientOfVariation = statistics.coefficientOfVariation;
        verdict.medianInterval95 = medianIntervalOf(*values);
      }
      if (!comparison.reports.empty()) {
        const auto& baseline = comparison.reports.front().score(score);
        if (baseline) {
          verdict.verdict = verdictOf(baseline->values, *values, rules);
          if (verdict.verdict->ratio && !verdict.verdict->interval95)
            comparison.anyWithoutInterval = true;
          if (verdict.verdict->interval95)
            comparison.leastCoverage =
                std::min(comparison.leastCoverage, verdict.verdict->interval95->coverage);
        }
      }
      entry.scores[indexOf(score)] = std::move(verdict);
    }
    comparison.reports.push_back(std::move(entry));
  }
  return comparison;
}

}  // namespace keldoran
