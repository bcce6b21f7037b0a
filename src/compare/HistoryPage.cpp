/*
 * Builds one self-contained HTML page for the histories of one or more hosts. The inline style
 * comes first, then a section per host holding a series section per setup (a trend picture per
 * score, followed by a section per change), a table of comparisons and the warnings, and a closing
 * script. Text from the listings goes through svgText before it enters markup. Element ids are
 * built from the host's position, the setup name and the score key; change sections use the same
 * prefix handed to pageTrendSvg, plus a 1-based change number.
 */
#include "compare/HistoryPage.h"

#include <string_view>

#include "compare/FigureText.h"
#include "compare/PageTrendSvg.h"
#include "compare/SvgText.h"
#include "report/UtcInstant.h"

namespace keldoran {
namespace {

// The "hidden" class hides a series' figures for the script's toggle button, and the readout box
// stays out of sight while it is empty.
constexpr std::string_view kStyle = R"(<style>
body{font-family:sans-serif;margin:1.5em;max-width:60em;color:#222}
h2{border-bottom:2px solid #1f5fa8;margin-top:2em}
figure{margin:0.5em 0 1.5em 0}
figcaption{font-weight:bold;margin-bottom:0.3em}
table{border-collapse:collapse;margin:0.5em 0}
td,th{border:1px solid #bbb;padding:0.2em 0.5em;text-align:left}
svg.trend circle{fill:#1f5fa8;stroke:#1f5fa8;stroke-width:2}
svg.trend circle.warned{fill:#fff}
section.change{border-left:4px solid #c0392b;padding-left:0.8em;margin:1em 0}
.hidden figure{display:none}
#readout:empty{display:none}
#readout{position:fixed;bottom:0;right:0;background:#ffd;padding:0.3em 0.6em;white-space:pre}
</style>
)";

// The page reads whole without it: it only hides a series' pictures and shows a point's values.
constexpr std::string_view kScript = R"(<script>
for (const s of document.querySelectorAll('section.series')) {
  const b = document.createElement('button');
  b.textContent = 'hide';
  b.onclick = () => { s.classList.toggle('hidden');
    b.textContent = s.classList.contains('hidden') ? 'show' : 'hide'; };
  s.querySelector('h3').append(' ', b);
}
const r = document.createElement('div');
r.id = 'readout';
document.body.append(r);
for (const p of document.querySelectorAll('circle[data-run]'))
  p.addEventListener('mouseenter', () => {
    const t = p.querySelector('title');
    r.textContent = t ? t.textContent : p.dataset.run + ': ' + p.dataset.value; });
</script>
)";

// A missing interval is written as words rather than left blank.
std::string intervalText(const std::optional<RatioInterval>& interval) {
  if (!interval) return "no interval";
  return "95 % interval " + ratioText(interval->low) + " to " + ratioText(interval->high);
}

// "2026-12-13 10:00 UTC"
std::string whenText(const ListedRun& run) {
  return svgText(runMinuteText(run)) + " UTC";
}

// A change with no recorded causes gets a sentence instead of an empty table.
std::string causesHtml(const PageChange& change) {
  if (change.causes.empty()) return "<p>Nothing the runs record changed there.</p>\n";
  std::string html =
      "<table class=\"causes\">\n<tr><th>what changed</th><th>before</th><th>after</th></tr>\n";
  for (const CauseChange& cause : change.causes)
    html += "<tr><td>" + svgText(cause.name) + "</td><td>" + svgText(cause.before) + "</td><td>" +
            svgText(cause.after) + "</td></tr>\n";
  return html + "</table>\n";
}

// A change's own section: its ratio, the runs it lies between, what changed, how to confirm it.
std::string changeHtml(const HistoryListing& listing, const PageChange& page,
                       const std::string& id, const std::string& heading) {
  const auto& runs = listing.runs;
  const ChangePoint& change = page.change;
  std::string html = "<section class=\"change\" id=\"" + id + "\">\n<h4>" + heading + ": " +
                     ratioText(change.ratio) + " times the level before (" +
                     intervalText(change.interval95) + ")</h4>\n<p>Between the run of " +
                     whenText(runs[change.lastRunBefore]) + " and the run of " +
                     whenText(runs[change.firstRunAfter]);
  // When the change is not sharp, the sentence adds the wider span from earliestLastRunBefore to
  // latestFirstRunAfter within which the shift could lie.
  if (!change.isSharp())
    html += "; it could lie anywhere after the run of " +
            whenText(runs[change.earliestLastRunBefore]) + " and before the run of " +
            whenText(runs[change.latestFirstRunAfter]);
  html += ".</p>\n" + causesHtml(page);
  if (page.confirmation)
    html += "<p>To confirm it: <code>" + svgText(*page.confirmation) + "</code></p>\n";
  return html + "</section>\n";
}

// One series: each score's picture, then each change's section.
std::string seriesHtml(std::size_t host, const HostPage& page, std::size_t setup) {
  const HistoryListing& listing = page.listing;
  const std::string named =
      svgText(listing.source.host) + " — setup " + svgText(listing.setups[setup].name);
  std::string html = "<section class=\"series\" id=\"series-" + std::to_string(host) + "-" +
                     svgText(listing.setups[setup].name) + "\">\n<h3>" + named + ": " +
                     svgText(listing.setups[setup].description) + "</h3>\n";
  std::string changes;
  for (const PageTrend& trend : page.trends) {
    if (trend.setup != setup) continue;
    const std::string heading = named + " — " + scoreLabel(trend.score);
    const std::string anchor = "change-" + std::to_string(host) + "-" +
                               svgText(listing.setups[setup].name) + "-" + scoreKey(trend.score) +
                               "-";
    html += "<figure>\n<figcaption>" + heading +
            " score (each run's median with its 95 % interval; hollow: other programs took the processor, not "
            "fitted; dashed: "
            "the levels; red: a change)</figcaption>\n" +
            pageTrendSvg(listing, trend, anchor) + "</figure>\n";
    // Changes are numbered from 1 in both the id and the heading, in the order of trend.changes.
    for (std::size_t index = 0; index < trend.changes.size(); ++index)
      changes += changeHtml(listing, trend.changes[index], anchor + std::to_string(index + 1),
                            heading + ", change " + std::to_string(index + 1));
  }
  return html + changes + "</section>\n";
}

// Missing scores show an en dash in their cell.
std::string comparisonCell(const std::optional<ComparisonScore>& score) {
  if (!score) return "<td>–</td>";
  return "<td>" + ratioText(score->ratio) + " " + svgText(score->verdict) + "</td>";
}

// Returns nothing for no warnings, so callers can concatenate without checks.
std::string warningsHtml(const std::string& whose, const std::vector<std::string>& warnings) {
  if (warnings.empty()) return {};
  std::string html = "<p>" + whose + " warned:</p>\n<ul>\n";
  for (const std::string& warning : warnings) html += "<li>" + svgText(warning) + "</li>\n";
  return html + "</ul>\n";
}

// The interleaved comparisons, each its own entry with the verdicts it was given when it ran.
std::string comparisonsHtml(const HistoryListing& listing) {
  if (listing.comparisons.empty()) return {};
  std::string html = "<section class=\"comparisons\">\n<h3>" + svgText(listing.source.host) +
                     " — comparisons run side by side (--run)</h3>\n<table>\n<tr><th>#</th>"
                     "<th>when (UTC)</th><th>what ran</th>";
  for (const ScoreKind score : kScoreKinds)
    html += std::string("<th>") + scoreLabel(score) + "</th>";
  html += "</tr>\n";
  std::string warnings;
  for (const ListedComparison& comparison : listing.comparisons) {
    // Keeps the first 16 characters, down to the minute, and puts a blank after the 10-character
    // date; the size check covers shorter text.
    std::string when = dateTimeTextOf(comparison.utcSeconds, 0).substr(0, 16);
    if (when.size() > 10) when[10] = ' ';
    html += "<tr class=\"comparison\"><td>" + svgText(comparison.name) + "</td><td>" + when +
            "</td><td>" + svgText(comparison.description) + "</td>";
    for (const ScoreKind score : kScoreKinds) html += comparisonCell(comparison.score(score));
    html += "</tr>\n";
    // Warnings are collected apart and placed after the table, so they do not break the rows.
    warnings += warningsHtml("Comparison " + svgText(comparison.name) + "'s baseline",
                             comparison.baselineWarnings) +
                warningsHtml("Comparison " + svgText(comparison.name) + "'s candidate",
                             comparison.candidateWarnings);
  }
  return html + "</table>\n" + warnings + "</section>\n";
}

std::string hostHtml(std::size_t host, const HostPage& page) {
  const HistoryListing& listing = page.listing;
  std::string html = "<section class=\"host\" id=\"host-" + std::to_string(host) + "\">\n<h2>" +
                     svgText(listing.source.host) + "</h2>\n<p>" +
                     std::to_string(listing.runs.size()) +
                     (listing.runs.size() == 1 ? " run" : " runs") + " and " +
                     std::to_string(listing.comparisons.size()) +
                     (listing.comparisons.size() == 1 ? " comparison" : " comparisons") +
                     " from " + svgText(listing.source.file) + "; times in UTC.</p>\n";
  // A host with neither runs nor comparisons gets only its count line and a note.
  if (listing.runs.empty() && listing.comparisons.empty())
    return html + "<p>No recorded runs.</p>\n</section>\n";
  for (std::size_t setup = 0; setup < listing.setups.size(); ++setup)
    html += seriesHtml(host, page, setup);
  return html + comparisonsHtml(listing) + warningsHtml("Runs", listing.runWarnings) +
         "</section>\n";
}

}  // namespace

// The host's position, not its name, goes into each id, so two sections for hosts of the same name
// still get distinct anchors.
std::string historyPageHtml(std::span<const HostPage> hosts) {
  std::string title = "KELDORAN history";
  for (std::size_t host = 0; host < hosts.size(); ++host)
    title += (host == 0 ? ": " : ", ") + svgText(hosts[host].listing.source.host);
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<title>" + title + "</title>\n" + std::string(kStyle) + "</head>\n<body>\n<h1>" +
                     title + "</h1>\n";
  // The script comes last in the body, so the sections it searches already exist when it runs.
  for (std::size_t host = 0; host < hosts.size(); ++host) html += hostHtml(host, hosts[host]);
  return html + std::string(kScript) + "</body>\n</html>\n";
}

}  // namespace keldoran
