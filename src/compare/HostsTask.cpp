/*
 * Prints the hosts listing. It opens the history for reading through openHistory and says plainly
 * when the history's file does not exist or holds no host. Otherwise it prints a header and an
 * aligned table of each host's run count and its first and last instants.
 */
#include "compare/HostsTask.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "compare/CellText.h"
#include "compare/HistoryTask.h"
#include "base/VisibleText.h"

namespace keldoran {
namespace {

std::string instantText(const std::optional<std::int64_t>& utcSeconds) {
  // A missing instant shows as "-".
  return utcSeconds ? utcMinuteText(*utcSeconds) : "-";
}

// The hosts as a table, each column as wide as its widest cell, the counts to the right.
std::string hostsTable(const std::vector<HostRuns>& hosts) {
  // The header row counts toward the column widths like any other row.
  std::vector<std::array<std::string, 4>> rows{{"host", "runs", "first UTC", "last UTC"}};
  for (const HostRuns& host : hosts)
    rows.push_back({visibleText(host.host), std::to_string(host.runs),
                    instantText(host.firstUtcSeconds), instantText(host.lastUtcSeconds)});
  std::array<std::size_t, 4> widths{};
  for (const auto& row : rows)
    for (std::size_t column = 0; column < row.size(); ++column)
      widths[column] = std::max(widths[column], row[column].size());
  std::string text;
  for (const auto& row : rows) {
    // The host and both instants are padded on the right, while the run count is padded on the
    // left so its digits line up at the right.
    std::string line = row[0] + std::string(widths[0] - row[0].size(), ' ');
    line += "  " + std::string(widths[1] - row[1].size(), ' ') + row[1];
    for (std::size_t column = 2; column < row.size(); ++column)
      line += "  " + row[column] + std::string(widths[column] - row[column].size(), ' ');
    // Trailing padding from the last column is cut off each line.
    text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  return text;
}

}  // namespace

CompareOutcome listHostsTask(const CompareCommand&, const HistoryPlace& place) {
  CompareOutcome outcome;
  auto history = openHistory(place, HistoryAccess::Read, outcome);
  if (!history) return outcome;
  const std::string name = visibleText(historyNameOf(place));
  // A history with no file is said but is not a failure, so the status stays as it was.
  if (!history->fileFound()) {
    outcome.print("no hosts: " + name + " does not exist\n");
    return outcome;
  }
  const auto hosts = history->hosts();
  if (const auto* reason = std::get_if<std::string>(&hosts))
    return outcome.failWith(*reason, CompareExitStatus::BadInput);
  const auto& found = std::get<std::vector<HostRuns>>(hosts);
  if (found.empty()) {
    outcome.print("no hosts in " + name + "\n");
    return outcome;
  }
  outcome.print("hosts in " + name + "\n" + hostsTable(found));
  return outcome;
}

}  // namespace keldoran
