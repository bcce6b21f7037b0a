/*
 * Collects a run's scores from the tests it stored; absent tests and overall keep their defaults.
 */
#include "control/ProgramRecord.h"

namespace keldoran {

Scores RunRecord::scores() const {
  Scores scores;
  for (const Workload workload : kWorkloads) {
    if (const auto& result = test(workload)) scores.of(workload) = result->score;
  }
  if (overall) scores.overall = *overall;
  return scores;
}

}  // namespace keldoran
