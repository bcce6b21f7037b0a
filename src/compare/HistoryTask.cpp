/*
 * Runs the history commands: listing one host's or every host's runs and comparisons, listing
 * where each series shifted level, and importing reports. Each public task goes through
 * withHistory, which refuses an off or placeless history, then reads the named reports, then opens
 * the history with the task's access, and calls the work function only when all three succeeded. A
 * failure at any step sets the outcome's status to BadInput and skips every later step. Listing
 * trims each host's runs and comparisons to the newest `last` together and fits the series before
 * the reports are moved into the listing. It prints in the chosen format and can also write an SVG
 * and a single HTML page that gathers every listed host.
 */
#include "compare/HistoryTask.h"

#include <optional>
#include <string>
#include <variant>

#include "compare/ChangesListingFormats.h"
#include "compare/HistoryListing.h"
#include "compare/HistoryListingFormats.h"
#include "compare/HistoryPage.h"
#include "compare/ReportInputs.h"
#include "compare/TrendChart.h"
#include "compare/TrendsOfListing.h"
#include "history/RunSeries.h"
#include "base/VisibleText.h"

namespace keldoran {
namespace {

// The switch has no default, so the empty return after it covers a value outside the four
// enumerators.
std::string listingText(CompareFormat format, const HistoryListing& listing) {
  switch (format) {
    case CompareFormat::Table:
      return listingTable(listing);
    case CompareFormat::Csv:
      return listingCsv(listing);
    case CompareFormat::Markdown:
      return listingMarkdown(listing);
    case CompareFormat::Json:
      return listingJson(listing);
  }
  return {};
}

// Why there is no history to open: it is off, or has no place; none when it has one.
std::optional<std::string> noHistory(const HistoryPlace& place) {
  if (place.choice == HistoryChoice::Off) return "no history: KELDORAN_HISTORY is off";
  if (place.choice == HistoryChoice::Nowhere) return place.nowhere;
  return std::nullopt;
}

// The history opened, once it has a place; none with why said.
std::optional<RunHistory> opened(const HistoryPlace& place, HistoryAccess access,
                                 CompareOutcome& outcome) {
  // RunHistory::open yields either the history or a reason string, and a reason fails the outcome
  // as bad input.
  auto opened = RunHistory::open(place, access);
  if (auto* reason = std::get_if<std::string>(&opened)) {
    outcome.failWith(*reason, CompareExitStatus::BadInput);
    return std::nullopt;
  }
  return std::move(std::get<RunHistory>(opened));
}

// The names of the hosts the history holds runs of; none when they cannot be read.
std::vector<std::string> hostNamesOf(RunHistory& history) {
  // A failed read gives an empty list rather than failing the outcome. Its one use only fills the
  // listing's other hosts when a host has nothing.
  std::vector<std::string> names;
  auto hosts = history.hosts();
  if (auto* held = std::get_if<std::vector<HostRuns>>(&hosts))
    for (const HostRuns& host : *held) names.push_back(host.host);
  return names;
}

// The reports the command names and the history, opened for the task; none with why said. A
// history that is off or nowhere is said before any report is read; reading never makes it.
std::optional<RunHistory> openWithReports(const CompareCommand& command, const HistoryPlace& place,
                                          HistoryAccess access, std::vector<NamedReport>& reports,
                                          CompareOutcome& outcome) {
  if (const auto why = noHistory(place)) {
    outcome.failWith(*why, CompareExitStatus::BadInput);
    return std::nullopt;
  }
  // readReports records its own failure in the outcome; `reports` is filled only when every file
  // was read.
  auto read = readReports(command.files, outcome);
  if (!read) return std::nullopt;
  reports = std::move(*read);
  return opened(place, access, outcome);
}

// One host's runs and comparisons as the command chooses them, listed and printed, its picture
// drawn when asked, and each series' trend from the history's fit when `trends` is given; none
// with why said.
std::optional<HistoryListing> listHostRuns(RunHistory& history, const HistoryPlace& place,
                                           const CompareCommand& command, const std::string& host,
                                           const std::vector<NamedReport>& reports,
                                           CompareOutcome& outcome,
                                           std::vector<PageTrend>* trends) {
  // A copy, so each host of an all-hosts listing can be set in turn without touching the command.
  HistoryQuery query = command.query;
  query.host = host;
  auto found = history.query(query);
  auto compared = history.comparisons(query);
  // Both queries run before either is checked, and the runs' reason is said before the
  // comparisons'.
  for (const std::string* reason :
       {std::get_if<std::string>(&found), std::get_if<std::string>(&compared)}) {
    if (reason == nullptr) continue;
    outcome.failWith(*reason, CompareExitStatus::BadInput);
    return std::nullopt;
  }
  auto& recorded = std::get<std::vector<RecordedRun>>(found);
  auto& comparisons = std::get<std::vector<HistoryComparison>>(compared);
  // Trims runs and comparisons as one list, so `last` bounds their sum and not each one.
  keepNewest(recorded, comparisons, static_cast<std::size_t>(query.last));
  // Fitted before the reports move into the listing: the trends read only the runs' places.
  const std::vector<SeriesFit> fits = seriesFitsOf(recorded, {command.rules.thresholdFraction});
  const std::vector<ListedChange> changes = listedChangesOf(fits, recorded);
  std::vector<NamedReport> runs;
  // Moves each report out of `recorded`, which is why the fits above must come first.
  for (RecordedRun& run : recorded) runs.push_back({run.host, std::move(run.report)});
  // The first report the command names, if any, is the baseline every run is set against.
  const NamedReport* baseline = reports.empty() ? nullptr : &reports.front();
  ListingSource source{host, historyNameOf(place), history.fileFound(), {}};
  // When the host has neither runs nor comparisons, the listing is given the names of the hosts
  // the history does hold.
  if (runs.empty() && comparisons.empty()) source.otherHosts = hostNamesOf(history);
  HistoryListing listing = historyListingOf(source, runs, baseline, command.rules, comparisons);
  listing.changes = changes;
  outcome.print(listingText(command.format, listing));
  if (!command.svgPath.empty()) writePicture(command.svgPath, trendSvg(runs, baseline), outcome);
  // Trends are built only when the caller passes somewhere to put them, which listRuns does only
  // when an HTML page is asked for.
  if (trends != nullptr) *trends = pageTrendsOf(listing, recorded, fits);
  return listing;
}

void listRuns(RunHistory& history, const HistoryPlace& place, const CompareCommand& command,
              const std::vector<NamedReport>& reports, CompareOutcome& outcome) {
  std::vector<std::string> hosts{command.query.host};
  // With all hosts, every host in the history replaces the query's host, and a hosts read failure
  // ends the listing before anything is printed.
  if (command.allHosts) {
    auto found = history.hosts();
    if (auto* reason = std::get_if<std::string>(&found))
      return void(outcome.failWith(*reason, CompareExitStatus::BadInput));
    hosts.clear();
    for (const HostRuns& host : std::get<std::vector<HostRuns>>(found)) hosts.push_back(host.host);
  }
  std::vector<HostPage> pages;
  for (const std::string& host : hosts) {
    // Compares addresses and not names, so only the first host's listing goes without a blank line
    // before it.
    if (&host != &hosts.front()) outcome.print("\n");
    std::vector<PageTrend> trends;
    auto listing = listHostRuns(history, place, command, host, reports, outcome,
                                command.htmlPath.empty() ? nullptr : &trends);
    // A failing host stops the loop. Earlier hosts' listings are already printed, and no HTML page
    // is written.
    if (!listing) return;
    if (!command.htmlPath.empty()) pages.push_back({std::move(*listing), std::move(trends)});
  }
  // The page is written once, after every host was listed. With all hosts and none in the history,
  // it holds no host.
  if (!command.htmlPath.empty())
    writePicture(command.htmlPath, historyPageHtml(pages), outcome);
}

std::string changesText(CompareFormat format, const ChangesListing& listing) {
  switch (format) {
    case CompareFormat::Table:
      return changesTable(listing);
    case CompareFormat::Csv:
      return changesCsv(listing);
    case CompareFormat::Markdown:
      return changesMarkdown(listing);
    case CompareFormat::Json:
      return changesJson(listing);
  }
  return {};
}

// Where each series of the host's runs shifted level; comparisons are no series' runs.
void listChanges(RunHistory& history, const HistoryPlace& place, const CompareCommand& command,
                 const std::vector<NamedReport>&, CompareOutcome& outcome) {
  // Uses the command's query as given, host included, with no trimming to the newest runs; the
  // named reports are not read here.
  auto found = history.query(command.query);
  if (auto* reason = std::get_if<std::string>(&found))
    return void(outcome.failWith(*reason, CompareExitStatus::BadInput));
  ChangesListing listing;
  listing.source = {command.query.host, historyNameOf(place), history.fileFound()};
  listing.thresholdFraction = command.rules.thresholdFraction;
  listing.runs = std::move(std::get<std::vector<RecordedRun>>(found));
  // Counts only score series. For example, four series of which one has another figure give a
  // count of 3.
  for (const RunSeries& series : runSeriesOf(listing.runs))
    listing.seriesCount += series.figure == SeriesFigure::Score ? 1 : 0;
  listing.changes =
      historyChangesOf(listing.runs, ChangePointRules{command.rules.thresholdFraction});
  outcome.print(changesText(command.format, listing));
}

// The history orders and chooses runs by their instant: a report without one is not recorded.
void importReports(RunHistory& history, const HistoryPlace& place, const CompareCommand& command,
                   const std::vector<NamedReport>& reports, CompareOutcome& outcome) {
  // The loop goes on past the first report without an instant, calling failWith for each one.
  for (const NamedReport& named : reports) {
    if (named.report.utcSeconds) continue;
    outcome.failWith(named.name +
                         ": field dateTime is not a date and time with its offset, such as "
                         "2026-12-13T04:25:55+0000",
                     CompareExitStatus::BadInput);
  }
  // Nothing is recorded unless every report passed the check above.
  if (outcome.status != CompareExitStatus::Compared) return;
  std::vector<Report> imported;
  // Copies the reports, since the named reports are held const.
  for (const NamedReport& named : reports) imported.push_back(named.report);
  const auto recorded = history.recordAll(imported, command.query.host);
  if (const auto* error = std::get_if<std::string>(&recorded))
    return void(outcome.failWith(*error, CompareExitStatus::BadInput));
  const RecordCounts counts = std::get<RecordCounts>(recorded);
  // For instance, 1 recorded and 2 already there prints "recorded 1 report in NAME under the host
  // HOST; 2 were already there".
  std::string line =
      std::string(kCompareLinePrefix) + "recorded " + std::to_string(counts.recorded) +
      (counts.recorded == 1 ? " report" : " reports") + " in " + visibleText(historyNameOf(place)) +
      " under the host " + visibleText(command.query.host);
  if (counts.alreadyThere > 0)
    line += "; " + std::to_string(counts.alreadyThere) +
            (counts.alreadyThere == 1 ? " was" : " were") + " already there";
  outcome.print(line + "\n");
}

using HistoryWork = void (*)(RunHistory&, const HistoryPlace&, const CompareCommand&,
                             const std::vector<NamedReport>&, CompareOutcome&);

// The work done on the history with the reports the command names, once both could be had.
CompareOutcome withHistory(const CompareCommand& command, const HistoryPlace& place,
                           HistoryAccess access, HistoryWork work) {
  CompareOutcome outcome;
  std::vector<NamedReport> reports;
  auto history = openWithReports(command, place, access, reports, outcome);
  // The work runs only on an opened history; otherwise the outcome already holds why.
  if (history) work(*history, place, command, reports, outcome);
  return outcome;
}

}  // namespace

// The same checks as openWithReports without reading any report, for tasks that need no report.
std::optional<RunHistory> openHistory(const HistoryPlace& place, HistoryAccess access,
                                      CompareOutcome& outcome) {
  if (const auto why = noHistory(place)) {
    outcome.failWith(*why, CompareExitStatus::BadInput);
    return std::nullopt;
  }
  return opened(place, access, outcome);
}

// Walks both fronts like a merge and drops whichever front item is older until at most `last`
// remain. A tie drops the run, and once one list is used up the other is dropped from. For
// example, runs at 10 and 30, a comparison at 20 and `last` 2: the run at 10 goes, leaving the
// comparison at 20 and the run at 30. When `last` is at least the total, nothing is erased.
void keepNewest(std::vector<RecordedRun>& runs, std::vector<HistoryComparison>& comparisons,
                std::size_t last) {
  std::size_t firstRun = 0;
  std::size_t firstComparison = 0;
  while (runs.size() - firstRun + comparisons.size() - firstComparison > last) {
    const bool runIsOlder =
        firstComparison == comparisons.size() ||
        (firstRun < runs.size() &&
         (!runs[firstRun].report.utcSeconds ||
          *runs[firstRun].report.utcSeconds <= comparisons[firstComparison].utcSeconds));
    (runIsOlder ? firstRun : firstComparison) += 1;
  }
  runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(firstRun));
  comparisons.erase(comparisons.begin(),
                    comparisons.begin() + static_cast<std::ptrdiff_t>(firstComparison));
}

CompareOutcome listHistoryTask(const CompareCommand& command, const HistoryPlace& place) {
  // Both listings open the history only to read it.
  return withHistory(command, place, HistoryAccess::Read, command.changes ? listChanges : listRuns);
}

CompareOutcome importReportsTask(const CompareCommand& command, const HistoryPlace& place) {
  // An import that refused its reports has not made the history either.
  return withHistory(command, place, HistoryAccess::Record, importReports);
}

}  // namespace keldoran
