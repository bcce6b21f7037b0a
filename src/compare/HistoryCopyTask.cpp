/*
 * Copies one history file's runs and comparisons into the chosen history and prints one line with
 * their counts. The source is opened for reading and must exist; the destination is opened for
 * recording. A failed open leaves its failure in the outcome, which is returned as it is.
 */
#include "compare/HistoryCopyTask.h"

#include <string>

#include "compare/HistoryTask.h"
#include "history/HistoryCopy.h"
#include "base/VisibleText.h"

namespace keldoran {
namespace {

// Only a count of exactly one takes the singular, so zero reads "0 runs".
std::string countText(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

CompareOutcome copyHistoryTask(const CompareCommand& command, const HistoryPlace& place) {
  CompareOutcome outcome;
  const std::string copied = visibleText(command.copiedHistory);
  // Reading never makes it: a missing file is named, not copied as an empty one.
  auto from = openHistory({HistoryChoice::File, command.copiedHistory, {}, {}}, HistoryAccess::Read,
                          outcome);
  if (!from) return outcome;
  // Opening for reading can succeed on a file that is not there, so fileFound is what tells a
  // missing source apart.
  if (!from->fileFound())
    return outcome.failWith(copied + ": no such history", CompareExitStatus::BadInput);
  auto into = openHistory(place, HistoryAccess::Record, outcome);
  if (!into) return outcome;
  const auto done = copyHistory(*from, *into);
  if (const auto* reason = std::get_if<std::string>(&done))
    return outcome.failWith(*reason, CompareExitStatus::BadInput);
  const CopyCounts counts = std::get<CopyCounts>(done);
  std::string line = std::string(kCompareLinePrefix) + "copied " +
                     countText(counts.runs.recorded, "run", "runs") + " and " +
                     countText(counts.comparisons.recorded, "comparison", "comparisons") +
                     " from " + copied + " into " + visibleText(historyNameOf(place));
  // The tail is added only when something was skipped, for example "; 2 runs and 0 comparisons
  // were already there".
  if (counts.runs.alreadyThere + counts.comparisons.alreadyThere > 0)
    line += "; " + countText(counts.runs.alreadyThere, "run", "runs") + " and " +
            countText(counts.comparisons.alreadyThere, "comparison", "comparisons") +
            " were already there";
  outcome.print(line + "\n");
  return outcome;
}

}  // namespace keldoran
