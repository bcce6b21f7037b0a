/*
 * Renders a ChangesListing of history change points as a wrapped text table, CSV, Markdown or
 * JSON, and supplies the small phrases (a run's instant, an interval, a movement, a kind) that
 * other reports reuse. Every form walks listing.changes in order and dereferences each change's
 * lastBefore, firstAfter, earliestLastBefore and latestFirstAfter, so those must point into runs
 * that are still alive. Text taken from reports or the history goes through visibleText, csvField
 * or markdownText before it is written; JSON gets it raw and leaves the escaping to the library.
 */
#include "compare/ChangesListingFormats.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/VisibleText.h"
#include "compare/CellText.h"
#include "compare/FigureText.h"
#include "compare/WrappedText.h"
#include "report/UtcInstant.h"

namespace keldoran {

// "2026-12-13 20:43:07" in UTC, to the second as runs may follow each other closely; a run without
// an instant keeps its report's text.
std::string changeRunTimeText(const RecordedRun& run) {
  if (!run.report.utcSeconds) return visibleText(run.report.dateTime);
  // Keeps the first 19 characters, date and time to the second, and turns the separator at
  // position 10 into a blank.
  std::string text = dateTimeTextOf(*run.report.utcSeconds, 0).substr(0, 19);
  text[10] = ' ';
  return text;
}

// "95%: 0.885-0.912", by the chance the interval truly has: few runs a side give less.
std::string changeIntervalText(const HistoryChange& change) {
  const auto& interval = change.change.interval95;
  if (!interval) return "no interval";
  // The coverage is rounded down, so 0.947 shows as 94% and the text never claims more certainty
  // than the interval has.
  return fixedDecimalsText(std::floor(100.0 * interval->coverage), 0) +
         "%: " + ratioText(interval->low) + "-" + ratioText(interval->high);
}

namespace {

std::string scoreName(const HistoryChange& change) {
  return std::string(scoreNameOf(change.score));
}

std::string clockName(const HistoryChange& change) {
  // Any figure other than Wall was timed on the score's own clock.
  return change.figure == SeriesFigure::Wall ? "wall" : "score";
}

std::string causeText(const CauseChange& cause) {
  return visibleText(cause.name) + ": " + visibleText(cause.before) + " -> " +
         visibleText(cause.after);
}

std::string causesJoined(const HistoryChange& change) {
  std::string joined;
  for (const CauseChange& cause : change.causes)
    joined += (joined.empty() ? "" : "; ") + causeText(cause);
  return joined;
}

std::string headline(const ChangesListing& listing) {
  std::string text = "changes in the runs of " + visibleText(listing.source.host);
  if (!listing.runs.empty())
    text += ", " + changeRunTimeText(listing.runs.front()) + " to " +
            changeRunTimeText(listing.runs.back()) + " UTC";
  text = wrappedAtBlanks(text + ", in " + visibleText(listing.source.file), 0, 2);
  const std::size_t count = listing.changes.size();
  // Zero reads "No change", one "1 change", more "N changes"; a threshold of 0.02 shows as 2%.
  text += (count == 0 ? std::string("No change")
                      : std::to_string(count) + (count == 1 ? " change" : " changes")) +
          " beyond " + fixedDecimalsText(100.0 * listing.thresholdFraction, 0) + "% in " +
          std::to_string(listing.seriesCount) + (listing.seriesCount == 1 ? " series" : " series") +
          ".\n";
  return text;
}

}  // namespace

std::string changeKindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Work:
      return "work";
    case ChangeKind::Waiting:
      return "waiting";
    case ChangeKind::Measured:
      break;
  }
  // Measured, where the runs kept one clock, gives the empty name that CSV leaves blank and JSON
  // writes as null.
  return "";
}

std::string changeMovementText(double ratio, ChangeKind kind, SeriesFigure figure) {
  // A ratio below 1 is slower and 1 itself reads as faster; Work adds "in the work", Measured
  // gives the direction alone, and only Waiting names the wall clock and says the work held.
  std::string text = ratio < 1.0 ? "slower" : "faster";
  if (kind == ChangeKind::Work) return text + " in the work";
  if (kind != ChangeKind::Waiting) return text;
  return text + " in the waiting" + (figure == SeriesFigure::Wall ? " (wall clock)" : "") +
         ", the work unchanged";
}

std::string changesTable(const ChangesListing& listing) {
  std::string text = headline(listing);
  // Each change is a block after a blank line: its score line, the runs on either side, the
  // possible range when the change is not sharp, one line per differing cause, then the confirming
  // command.
  for (const HistoryChange& change : listing.changes) {
    text += "\n";
    text += wrappedAtBlanks(scoreName(change) + " (" + visibleText(change.measurement) +
                                "): " + ratioText(change.change.ratio) + " (" +
                                changeIntervalText(change) + ") " +
                                changeMovementText(change.change.ratio, change.kind, change.figure),
                            0, 2);
    text += wrappedAtBlanks("between " + changeRunTimeText(*change.lastBefore) + " and " +
                                changeRunTimeText(*change.firstAfter) + " UTC; " +
                                std::to_string(change.runsBefore) + " runs before, " +
                                std::to_string(change.runsAfter) + " after",
                            2, 4);
    if (!change.change.isSharp())
      text += wrappedAtBlanks("could lie anywhere after " +
                                  changeRunTimeText(*change.earliestLastBefore) + " until " +
                                  changeRunTimeText(*change.latestFirstAfter),
                              2, 4);
    for (const CauseChange& cause : change.causes) text += wrappedAtBlanks(causeText(cause), 2, 4);
    // Unwrapped, so that it can be copied whole.
    if (change.confirmation)
      text += "  confirm with:\n    " + visibleText(*change.confirmation) + "\n";
  }
  // The sentence on work and waiting is added only when some change names what moved, that is, has
  // a kind other than Measured.
  const bool named =
      std::any_of(listing.changes.begin(), listing.changes.end(),
                  [](const HistoryChange& change) { return change.kind != ChangeKind::Measured; });
  if (named) text += "\n" + wrappedAtBlanks(kChangeKindsSentence, 0, 0);
  // The caution closes every table, even one listing no change.
  text += "\n" + wrappedAtBlanks(
                     "A change is where a series' level shifted beyond its own noise: never a "
                     "verdict on one run. What else differs there is a candidate cause, not a "
                     "proof: confirm a change of revision with the --run given, a change of the "
                     "machine by running again once it is undone.",
                     0, 0);
  return text;
}

std::string changesCsv(const ChangesListing& listing) {
  // Sixteen columns; free text goes through csvField while ratios and counts are written bare, and
  // runs are given by their report's own date text rather than the UTC instant the table shows.
  std::string text =
      "score,measured,lastRunBefore,firstRunAfter,earliestLastRunBefore,latestFirstRunAfter,"
      "ratio,ratioLow95,ratioHigh95,coverage,runsBefore,runsAfter,causes,confirmation,kind,clock\n";
  for (const HistoryChange& change : listing.changes) {
    // Without an interval its three columns stay empty but keep their commas, so every row has as
    // many fields as the header.
    const auto& interval = change.change.interval95;
    text += csvField(scoreName(change)) + "," + csvField(change.measurement) + "," +
            csvField(change.lastBefore->report.dateTime) + "," +
            csvField(change.firstAfter->report.dateTime) + "," +
            csvField(change.earliestLastBefore->report.dateTime) + "," +
            csvField(change.latestFirstAfter->report.dateTime) + "," +
            ratioText(change.change.ratio) + "," + (interval ? ratioText(interval->low) : "") +
            "," + (interval ? ratioText(interval->high) : "") + "," +
            (interval ? fractionText(interval->coverage) : "") + "," +
            std::to_string(change.runsBefore) + "," + std::to_string(change.runsAfter) + "," +
            csvField(causesJoined(change)) + "," + csvField(change.confirmation.value_or("")) +
            "," + changeKindName(change.kind) + "," + clockName(change) + "\n";
  }
  return text;
}

std::string changesMarkdown(const ChangesListing& listing) {
  std::string text =
      "| score | between (UTC) | ratio (interval) | what changed |\n|---|---|---|---|\n";
  for (const HistoryChange& change : listing.changes) {
    std::string between =
        changeRunTimeText(*change.lastBefore) + " and " + changeRunTimeText(*change.firstAfter);
    // The possible range is added in brackets only when the change is not sharp.
    if (!change.change.isSharp())
      between += " (could lie " + changeRunTimeText(*change.earliestLastBefore) + " to " +
                 changeRunTimeText(*change.latestFirstAfter) + ")";
    text += "| " + markdownText(scoreName(change)) + " | " + markdownText(between) + " | " +
            ratioText(change.change.ratio) + " (" + changeIntervalText(change) + ") " +
            changeMovementText(change.change.ratio, change.kind, change.figure) + " | " +
            markdownText(causesJoined(change)) + " |\n";
  }
  // Confirming commands follow the table, each after a blank line and indented four spaces, which
  // Markdown shows as a code block, so they copy whole and need no escaping.
  for (const HistoryChange& change : listing.changes)
    if (change.confirmation) text += "\n    " + visibleText(*change.confirmation) + "\n";
  return text;
}

std::string changesJson(const ChangesListing& listing) {
  using nlohmann::json;
  // A run without an instant gets null for utcSeconds but keeps its date text.
  const auto runJson = [](const RecordedRun* run) {
    return json{{"dateTime", run->report.dateTime},
                {"utcSeconds", run->report.utcSeconds ? json(*run->report.utcSeconds) : json()}};
  };
  json changes = json::array();
  for (const HistoryChange& change : listing.changes) {
    json causes = json::array();
    for (const CauseChange& cause : change.causes)
      causes.push_back({{"name", cause.name}, {"before", cause.before}, {"after", cause.after}});
    const auto& interval = change.change.interval95;
    // Absent values (the kind of a Measured change, the interval, the coverage, the confirmation)
    // become null rather than being left out, so every change has the same keys.
    changes.push_back(
        {{"score", scoreName(change)},
         {"measured", change.measurement},
         {"kind", changeKindName(change.kind).empty() ? json() : json(changeKindName(change.kind))},
         {"clock", clockName(change)},
         {"lastRunBefore", runJson(change.lastBefore)},
         {"firstRunAfter", runJson(change.firstAfter)},
         {"earliestLastRunBefore", runJson(change.earliestLastBefore)},
         {"latestFirstRunAfter", runJson(change.latestFirstAfter)},
         {"sharp", change.change.isSharp()},
         {"ratio", change.change.ratio},
         {"ratioInterval95", interval ? json{interval->low, interval->high} : json()},
         {"coverage", interval ? json(interval->coverage) : json()},
         {"runsBefore", change.runsBefore},
         {"runsAfter", change.runsAfter},
         {"causes", causes},
         {"confirmation", change.confirmation ? json(*change.confirmation) : json()}});
  }
  const json document = {{"host", listing.source.host},
                         {"file", listing.source.file},
                         {"thresholdFraction", listing.thresholdFraction},
                         {"series", listing.seriesCount},
                         {"changes", changes}};
  // Indented by two spaces, with non-ASCII escaped and invalid UTF-8 in report text replaced
  // rather than making dump throw.
  return document.dump(2, ' ', true, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace keldoran
