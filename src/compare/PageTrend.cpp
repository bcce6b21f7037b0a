/*
 * Formats a run's time for the history page: from its UTC seconds when recorded, otherwise the
 * report's own date-time text unchanged.
 */
#include "compare/PageTrend.h"

#include "report/UtcInstant.h"

namespace keldoran {

std::string runInstantText(const ListedRun& run) {
  if (!run.utcSeconds) return run.dateTime;
  return dateTimeTextOf(*run.utcSeconds, 0).substr(0, 19) + "Z";
}

std::string runMinuteText(const ListedRun& run) {
  std::string when = runInstantText(run).substr(0, 16);
  if (when.size() > 10 && when[10] == 'T') when[10] = ' ';
  return when;
}

}  // namespace keldoran
