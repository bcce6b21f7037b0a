/*
 * Renders a HistoryListing four ways: a plain-text table wrapped toward 80 columns, CSV, Markdown
 * and JSON. The table and Markdown forms share the helpers below: a heading, the judged-against
 * sentences, one row per entry with its name and one cell per shown score, a legend, the change
 * lines and the grouped warnings. Rows follow listing.entries, and each entry's index points into
 * listing.runs or listing.comparisons according to its kind. CSV and JSON write every score kind,
 * not only the shown ones. When there are no entries, the table and Markdown forms print
 * emptyText's explanation instead.
 */
#include "compare/HistoryListingFormats.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/VisibleText.h"
#include "compare/CellText.h"
#include "compare/ChangesListingFormats.h"
#include "compare/FigureText.h"
#include "compare/WrappedText.h"
#include "report/UtcInstant.h"

namespace keldoran {
namespace {

// Width that wrapped() packs toward; pieces that would pass it start a new, indented line.
constexpr std::size_t kColumns = 80;

// An entry's time in UTC; a run without an instant keeps its report's text.
std::string utcMinuteText(const HistoryListing& listing, const ListedEntry& entry) {
  // Entries with an instant get the UTC minute text built from it; the rest fall back to the run's
  // recorded dateTime as it was written.
  if (const auto instant = listing.instantOf(entry)) return keldoran::utcMinuteText(*instant);
  return visibleText(listing.runs[entry.index].dateTime);
}

// True when any change's first run after the shift is this run; entryName uses it to add the ">"
// mark.
bool startsLevel(const HistoryListing& listing, std::size_t run) {
  return std::any_of(listing.changes.begin(), listing.changes.end(),
                     [&](const ListedChange& change) { return change.firstRunAfter == run; });
}

// The listed changes a line each: "CPU: 0.800 slower in the work, from 12-11 13:00 (after 12-11
// 12:00)"; with the year when `withYear`.
std::vector<std::string> changeLines(const HistoryListing& listing, bool withYear) {
  std::vector<std::string> lines;
  // Drops the first five characters, the year and its dash, unless `withYear`. It drops them only
  // for runs with utcSeconds, because a run without them shows its report's own text, whose shape
  // is not known.
  const auto when = [&](std::size_t run) {
    std::string text = utcMinuteText(listing, {EntryKind::Run, run});
    return withYear || !listing.runs[run].utcSeconds ? text : text.substr(5);
  };
  // One line per change, in listing.changes order, each naming the run where the new level starts
  // and the last run of the old one.
  for (const ListedChange& change : listing.changes)
    lines.push_back(std::string(scoreLabel(change.score)) + ": " + ratioText(change.ratio) + " " +
                    changeMovementText(change.ratio, change.kind, change.figure) + ", from " +
                    when(change.firstRunAfter) + " (after " + when(change.lastRunBefore) + ")");
  return lines;
}

// One cell of what starts at a run: "cpu 0.800 slower in the work; overall 0.800 slower".
std::string changesAt(const HistoryListing& listing, std::size_t run) {
  // Every change that starts at this run is joined with "; ". A run where no change starts yields
  // an empty string, which the CSV writes as an empty field.
  std::string joined;
  for (const ListedChange& change : listing.changes)
    if (change.firstRunAfter == run)
      joined += (joined.empty() ? "" : "; ") + std::string(scoreKey(change.score)) + " " +
                ratioText(change.ratio) + " " +
                changeMovementText(change.ratio, change.kind, change.figure);
  return joined;
}

// An entry's name in the first column: its setup's, or its comparison's number; marked when warned
// and when a new level starts at it.
std::string entryName(const HistoryListing& listing, const ListedEntry& entry) {
  // Comparisons can carry only the "*" mark, set when either side warned; runs take "*" and then
  // ">", so a warned run of setup "a" that starts a level reads "a*>".
  if (entry.kind == EntryKind::Comparison) {
    const ListedComparison& comparison = listing.comparisons[entry.index];
    const bool warned =
        !comparison.baselineWarnings.empty() || !comparison.candidateWarnings.empty();
    return comparison.name + (warned ? "*" : "");
  }
  const ListedRun& run = listing.runs[entry.index];
  return listing.setups[run.setup].name + (run.warnings.empty() ? "" : "*") +
         (startsLevel(listing, entry.index) ? ">" : "");
}

// Each comparison once above the table: what ran, that its cells are ratios, and each program on
// a line of its own.
std::string comparisonLines(const HistoryListing& listing) {
  // The opening sentence goes through wrappedAtBlanks, while the two program lines are written
  // whole with a fixed two-space indent.
  std::string text;
  for (const ListedComparison& comparison : listing.comparisons) {
    text +=
        wrappedAtBlanks("comparison " + comparison.name + ": " + std::to_string(comparison.rounds) +
                            (comparison.rounds == 1 ? " round of " : " rounds of ") +
                            (comparison.option.empty() ? std::string("the full run")
                                                       : visibleText(comparison.option)) +
                            ", ratios of candidate to baseline",
                        0, 2);
    text += "  baseline:  " + visibleText(comparison.baselineProgram) + "\n";
    text += "  candidate: " + visibleText(comparison.candidateProgram) + "\n";
  }
  return text;
}

// Under the table: the runs' warnings gathered, then each comparison's by side.
std::vector<std::pair<std::string, std::vector<std::string>>> warningGroups(
    const HistoryListing& listing) {
  // The runs' group counts the warned runs for its heading, for example "* 2 of 5 runs warned",
  // but lists listing.runWarnings as given rather than each run's own list.
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  std::size_t warned = 0;
  for (const ListedRun& run : listing.runs) warned += run.warnings.empty() ? 0 : 1;
  if (warned > 0)
    groups.emplace_back("* " + std::to_string(warned) + " of " +
                            std::to_string(listing.runs.size()) + " runs warned",
                        listing.runWarnings);
  // A side's group exists only when that side has warnings, so the result is empty exactly when no
  // run and no comparison side warned; legendOf relies on that.
  for (const ListedComparison& comparison : listing.comparisons) {
    if (!comparison.baselineWarnings.empty())
      groups.emplace_back("* comparison " + comparison.name + ", baseline",
                          comparison.baselineWarnings);
    if (!comparison.candidateWarnings.empty())
      groups.emplace_back("* comparison " + comparison.name + ", candidate",
                          comparison.candidateWarnings);
  }
  return groups;
}

// Under the table: when a difference counts, the drift the rows were judged within, the mark.
std::vector<std::string> legendOf(const HistoryListing& listing) {
  char percent[32];
  // With 15 significant digits and %g, trailing zeros and the multiplication's rounding stay out
  // of the text, so a fraction of 0.05 prints as "5".
  std::snprintf(percent, sizeof percent, "%.15g", listing.thresholdFraction * 100.0);
  std::vector<std::string> lines{std::string("A difference counts when it is larger than ") +
                                 percent + "% and its 95% interval excludes 1."};
  // Three outcomes: no row judged adds no drift sentence; judged rows with fewer known drift pairs
  // than needed say no verdict was given; otherwise the widening is shown, so a largestDrift of
  // 1.034 reads "up to 3.4%".
  if (listing.anyRowJudged && listing.driftPairsKnown < listing.driftPairsNeeded)
    lines.push_back(
        "Runs are reports made apart: no verdict without this machine's drift "
        "between runs of a setup (" +
        std::to_string(listing.driftPairsKnown) + " of " +
        std::to_string(listing.driftPairsNeeded) +
        " pairs); keldoran-compare --history --changes shows where a level shifted.");
  else if (listing.anyRowJudged)
    lines.push_back(
        "Runs are reports made apart: each interval widened by this machine's drift "
        "between runs of a setup (up to " +
        fixedDecimalsText((listing.largestDrift - 1.0) * 100.0, 1) + "%).");
  if (!listing.changes.empty())
    lines.push_back(
        "A > marks the first run of a new level: where the history's change points "
        "place a shift, as follows; keldoran-compare --history --changes says what "
        "changed there.");
  // The sentence that explains change kinds is added only when some change has a kind other than
  // Measured.
  const bool named =
      std::any_of(listing.changes.begin(), listing.changes.end(),
                  [](const ListedChange& change) { return change.kind != ChangeKind::Measured; });
  if (named) lines.push_back(kChangeKindsSentence);
  if (!warningGroups(listing).empty())
    lines.push_back(
        "A * marks a run or comparison that warned: its figures may be disturbed, and "
        "its warnings follow.");
  return lines;
}

// Keeps kScoreKinds order, filtered by listing.shows; the table and Markdown columns follow this
// order.
std::vector<ScoreKind> shownScores(const HistoryListing& listing) {
  std::vector<ScoreKind> scores;
  for (const ScoreKind score : kScoreKinds)
    if (listing.shows(score)) scores.push_back(score);
  return scores;
}

// The line above the runs: whose runs, when, and from where.
std::string headingOf(const HistoryListing& listing, std::string_view host, std::string_view file) {
  // Reads entries.front() and entries.back(), so it needs at least one entry; both callers return
  // emptyText first when there are none. With a single entry the " to …" part is left out.
  std::string heading =
      "runs of " + std::string(host) + ", " + utcMinuteText(listing, listing.entries.front());
  if (listing.entries.size() > 1)
    heading += " to " + utcMinuteText(listing, listing.entries.back());
  return heading + " UTC, in " + std::string(file);
}

// Whether the runs measured alike, then what each run is judged against, a line each.
std::vector<std::string> judgedAgainst(const HistoryListing& listing, std::string_view baseline) {
  // A listing with only comparisons and no runs gets neither sentence.
  const std::size_t count = listing.setups.size();
  if (listing.runs.empty()) return {};
  std::vector<std::string> lines{count == 1
                                     ? std::string("All runs measured alike.")
                                     : "Not like with like: " + std::to_string(count) + " setups."};
  // Without a baseline name each run is judged against its predecessor. With one and several
  // setups, the line names the baseline setup through *listing.baselineSetup, so that must be set
  // whenever baselineName is.
  if (!listing.baselineName)
    lines.push_back(count == 1 ? "Each run is judged against the run before it."
                               : "Each run is judged against the run before it of its setup.");
  else if (count == 1)
    lines.push_back("Each run is judged against " + std::string(baseline) + ".");
  else
    lines.push_back("Runs of setup " + listing.setups[*listing.baselineSetup].name +
                    " are judged against " + std::string(baseline) + ", the others not.");
  return lines;
}

// Three cases: the history file is missing, the file holds runs of no other host, or it holds runs
// of other hosts, which are listed with a hint to pass --host.
std::string emptyText(const HistoryListing& listing) {
  const std::string host = visibleText(listing.source.host);
  const std::string file = visibleText(listing.source.file);
  if (!listing.source.fileFound)
    return "no recorded runs of " + host + ": " + file + " does not exist\n";
  std::string held;
  for (const std::string& other : listing.source.otherHosts)
    held += (held.empty() ? "" : ", ") + visibleText(other);
  if (held.empty()) return "no recorded runs of " + host + " in " + file + "\n";
  return "no recorded runs of " + host + " in " + file + "; it holds runs of " + held +
         " (--host names one)\n";
}

// A line cut to the width after its commas and semicolons, the rest indented under its start.
std::string wrapped(const std::string& line, std::size_t indent) {
  // Splits after each ", " or "; " and keeps the separator on the piece before. It then packs the
  // pieces greedily, so a piece longer than the width stays whole on its own line.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at = 0; at + 1 < line.size(); ++at) {
    if ((line[at] == ',' || line[at] == ';') && line[at + 1] == ' ') {
      pieces.push_back(line.substr(start, at + 2 - start));
      start = at + 2;
    }
  }
  pieces.push_back(line.substr(start));
  std::string text, current;
  for (const std::string& piece : pieces) {
    // The emptiness check lets the first piece always go in. The extra column allows for the blank
    // each piece carries after its comma, which is trimmed before the break. For example, pieces
    // of 62 and 38 characters total 100, more than 81, so the 38 move to a new line that starts
    // with `indent` blanks.
    if (!current.empty() && current.size() + piece.size() > kColumns + 1) {
      while (current.back() == ' ') current.pop_back();
      text += current + "\n";
      current = std::string(indent, ' ');
    }
    current += piece;
  }
  return text + current + "\n";
}

// "-" marks a score the run lacks; otherwise the median text, followed by the verdict word unless
// there is none.
std::string cellOf(const std::optional<ListedScore>& score) {
  if (!score) return "-";
  std::string cell = scoreText(score->median);
  if (score->word != VerdictWord::NoVerdict)
    cell += std::string(" ") + verdictWordText(score->word);
  return cell;
}

// A comparison's cell: the ratio and its verdict as given when it ran.
std::string cellOf(const std::optional<ComparisonScore>& score) {
  if (!score) return "-";
  std::string cell = ratioText(score->ratio);
  // A comparison keeps its verdict as recorded text, so "no verdict" is found by comparing against
  // that word's text rather than an enum.
  if (score->verdict != verdictWordText(VerdictWord::NoVerdict))
    cell += " " + visibleText(score->verdict);
  return cell;
}

std::string cellOf(const HistoryListing& listing, const ListedEntry& entry, ScoreKind score) {
  if (entry.kind == EntryKind::Comparison)
    return cellOf(listing.comparisons[entry.index].score(score));
  return cellOf(listing.runs[entry.index].score(score));
}

// Each warning gets the prefix, and the warnings are joined with "; "; an empty list gives an
// empty string.
std::string joinedWarnings(const std::vector<std::string>& warnings, std::string_view prefix = "") {
  std::string joined;
  for (const std::string& warning : warnings)
    joined += (joined.empty() ? "" : "; ") + std::string(prefix) + warning;
  return joined;
}

}  // namespace

// Sections in order: heading, judged-against lines, setups, comparisons, a blank line, the aligned
// table, legend, changes of level, then the warning groups.
std::string listingTable(const HistoryListing& listing) {
  if (listing.entries.empty()) return emptyText(listing);
  const std::string baseline = listing.baselineName ? visibleText(*listing.baselineName) : "";
  std::string text = wrapped(
      headingOf(listing, visibleText(listing.source.host), visibleText(listing.source.file)), 2);
  for (const std::string& line : judgedAgainst(listing, baseline)) text += wrapped(line, 2);
  // The indent is the name's length plus 8, the characters of "setup " and ": ", so a two-letter
  // setup name continues its description under column 10.
  for (const ListedSetup& setup : listing.setups)
    text += wrapped("setup " + setup.name + ": " + visibleText(setup.description),
                    setup.name.size() + 8);
  text += comparisonLines(listing) + "\n";

  const std::vector<ScoreKind> scores = shownScores(listing);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> header{"", "UTC"};
  for (const ScoreKind score : scores) header.emplace_back(scoreLabel(score));
  for (const ListedEntry& entry : listing.entries) {
    std::string when = utcMinuteText(listing, entry);
    // Only rows with an instant drop the year; rows showing a report's own text keep it whole.
    if (listing.instantOf(entry)) when = when.substr(5);  // the year stands in the heading
    std::vector<std::string> row{entryName(listing, entry), when};
    for (const ScoreKind score : scores) row.push_back(cellOf(listing, entry, score));
    rows.push_back(std::move(row));
  }
  // Each column is as wide as its widest cell or header. line() then pads every cell to that width
  // plus two blanks and trims the row's tail, so a 5-character cell in a 7-wide column is followed
  // by 4 blanks.
  std::vector<std::size_t> widths(header.size());
  for (std::size_t column = 0; column < header.size(); ++column) {
    widths[column] = header[column].size();
    for (const auto& row : rows) widths[column] = std::max(widths[column], row[column].size());
  }
  const auto line = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (std::size_t column = 0; column < cells.size(); ++column)
      out += cells[column] + std::string(widths[column] - cells[column].size() + 2, ' ');
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\n";
  };
  text += line(header);
  for (const auto& row : rows) text += line(row);
  text += "\n";
  for (const std::string& sentence : legendOf(listing)) text += wrappedAtBlanks(sentence, 0, 0);
  if (!listing.changes.empty()) text += "\n> changes of level:\n";
  // The year is left out here too, since the heading carries it.
  for (const std::string& line : changeLines(listing, false)) text += wrappedAtBlanks(line, 2, 4);
  for (const auto& [heading, warnings] : warningGroups(listing)) {
    text += "\n" + heading + ":\n";
    for (const std::string& warning : warnings) text += wrappedAtBlanks(visibleText(warning), 2, 4);
  }
  return text;
}

// The header always lists every score kind, in the same order the rows write them. Per kind there
// is a value and a Verdict column, then warnings, comparison and changes, then per kind
// WorkSeconds and WallSeconds.
std::string listingCsv(const HistoryListing& listing) {
  std::string csv = "dateTime,setup,measured";
  for (const ScoreKind score : kScoreKinds)
    csv += std::string(",") + scoreKey(score) + "," + scoreKey(score) + "Verdict";
  csv += ",warnings,comparison,changes";
  for (const ScoreKind score : kScoreKinds)
    csv += std::string(",") + scoreKey(score) + "WorkSeconds," + scoreKey(score) + "WallSeconds";
  csv += "\n";
  for (const ListedEntry& entry : listing.entries) {
    if (entry.kind == EntryKind::Comparison) {
      // A comparison's row: its ratios and verdicts in the score columns, its number last.
      const ListedComparison& comparison = listing.comparisons[entry.index];
      // A comparison row has an empty setup field, a time built from its utcSeconds, and its
      // description in the measured column.
      csv += dateTimeTextOf(comparison.utcSeconds, 0) + ",," + csvField(comparison.description);
      for (const ScoreKind score : kScoreKinds) {
        const auto& figure = comparison.score(score);
        csv += "," + (figure ? ratioText(figure->ratio) : std::string()) + ",";
        if (figure && figure->verdict != verdictWordText(VerdictWord::NoVerdict))
          csv += csvField(figure->verdict);
      }
      // The two sides' warnings are prefixed "baseline: " and "candidate: " and share one field,
      // joined with "; " when both are present.
      std::string warnings = joinedWarnings(comparison.baselineWarnings, "baseline: ");
      const std::string candidate = joinedWarnings(comparison.candidateWarnings, "candidate: ");
      if (!candidate.empty()) warnings += (warnings.empty() ? "" : "; ") + candidate;
      // After the name, one comma opens the empty changes field and 2 × kinds commas leave the
      // seconds columns empty; with two score kinds, five commas follow the name.
      csv += "," + csvField(warnings) + "," + comparison.name + "," +
             std::string(2 * kScoreKinds.size(), ',') + "\n";
      continue;
    }
    const ListedRun& run = listing.runs[entry.index];
    const ListedSetup& setup = listing.setups[run.setup];
    csv += csvField(run.dateTime) + "," + setup.name + "," + csvField(setup.description);
    for (const ScoreKind score : kScoreKinds) {
      const auto& figure = run.score(score);
      csv += "," + (figure ? scoreText(figure->median) : std::string()) + ",";
      if (figure && figure->word != VerdictWord::NoVerdict) csv += verdictWordText(figure->word);
    }
    // The doubled comma leaves the comparison column empty for runs; the changes field lists what
    // starts at this run.
    csv += "," + csvField(joinedWarnings(run.warnings)) + ",," +
           csvField(changesAt(listing, entry.index));
    for (const ScoreKind score : kScoreKinds) {
      const auto& figure = run.score(score);
      // Member pointers walk workSeconds and then wallSeconds, matching the header's order; the
      // field stays empty when the score or that optional time is missing.
      for (const auto seconds : {&ListedScore::workSeconds, &ListedScore::wallSeconds})
        csv += "," +
               (figure && (*figure).*seconds ? secondsText(*((*figure).*seconds)) : std::string());
    }
    csv += "\n";
  }
  return csv;
}

// Follows listingTable's layout, but rows keep the full UTC text with the year, and the change
// lines include it.
std::string listingMarkdown(const HistoryListing& listing) {
  if (listing.entries.empty()) return markdownText(emptyText(listing));
  const std::string baseline =
      listing.baselineName ? markdownText(visibleText(*listing.baselineName)) : "";
  std::string text = markdownText(headingOf(listing, visibleText(listing.source.host),
                                            visibleText(listing.source.file))) +
                     "\n\n";
  for (const std::string& line : judgedAgainst(listing, baseline)) text += line + "\n";
  text += "\n";
  for (const ListedSetup& setup : listing.setups)
    text += "- **" + setup.name + "**: " + markdownText(visibleText(setup.description)) + "\n";
  for (const ListedComparison& comparison : listing.comparisons)
    text += "- comparison " + comparison.name + ": " +
            markdownText(visibleText(comparison.description)) +
            "; ratios of candidate to baseline\n";
  const std::vector<ScoreKind> scores = shownScores(listing);
  text += "\n| setup | UTC |";
  for (const ScoreKind score : scores) text += std::string(" ") + scoreLabel(score) + " |";
  text += "\n|---|---|";
  // "--:" right-aligns the score columns.
  for (std::size_t column = 0; column < scores.size(); ++column) text += "--:|";
  text += "\n";
  for (const ListedEntry& entry : listing.entries) {
    text += "| " + markdownText(entryName(listing, entry)) + " | " +
            markdownText(utcMinuteText(listing, entry)) + " |";
    for (const ScoreKind score : scores) {
      std::string cell = markdownText(cellOf(listing, entry, score));
      // A trailing verdict word is set in bold, so "0.800 slower" becomes "0.800 **slower**"; the
      // check runs on the text after markdownText has been applied.
      for (const char* word : {"faster", "slower"})
        if (cell.ends_with(std::string(" ") + word))
          cell = cell.substr(0, cell.size() - std::string(word).size()) + "**" + word + "**";
      text += " " + cell + " |";
    }
    text += "\n";
  }
  text += "\n";
  for (const std::string& sentence : legendOf(listing)) text += markdownText(sentence) + "\n";
  // The backslash keeps the ">" from being read as a Markdown block quote.
  if (!listing.changes.empty()) text += "\n\\> changes of level:\n\n";
  for (const std::string& line : changeLines(listing, true))
    text += "- " + markdownText(line) + "\n";
  for (const auto& [heading, warnings] : warningGroups(listing)) {
    text += "\n" + markdownText(heading) + ":\n\n";
    for (const std::string& warning : warnings)
      text += "- " + markdownText(visibleText(warning)) + "\n";
  }
  return text;
}

std::string listingJson(const HistoryListing& listing) {
  using nlohmann::json;
  json setups = json::array();
  for (const ListedSetup& setup : listing.setups) {
    json facets = json::object();
    for (const auto& [name, value] : setup.facets) facets[name] = value;
    setups.push_back(
        {{"name", setup.name}, {"description", setup.description}, {"measured", facets}});
  }
  json runs = json::array();
  // Each run carries the changes whose new level starts at its position in listing.runs.
  for (std::size_t place = 0; place < listing.runs.size(); ++place) {
    const ListedRun& run = listing.runs[place];
    json changes = json::array();
    for (const ListedChange& change : listing.changes) {
      if (change.firstRunAfter != place) continue;
      // An empty kind name is written as null.
      const std::string kind = changeKindName(change.kind);
      changes.push_back({{"score", scoreKey(change.score)},
                         {"ratio", change.ratio},
                         {"kind", kind.empty() ? json(nullptr) : json(kind)},
                         {"clock", change.figure == SeriesFigure::Wall ? "wall" : "score"}});
    }
    json scores = json::object();
    // Score kinds the run lacks are left out of the object rather than written as null; optional
    // parts of a present score become null.
    for (const ScoreKind score : kScoreKinds) {
      const auto& figure = run.score(score);
      if (!figure) continue;
      scores[scoreKey(score)] = {
          {"median", figure->median},
          {"ratio", figure->ratio ? json(*figure->ratio) : json(nullptr)},
          {"workSeconds", figure->workSeconds ? json(*figure->workSeconds) : json(nullptr)},
          {"wallSeconds", figure->wallSeconds ? json(*figure->wallSeconds) : json(nullptr)},
          {"verdict", figure->word == VerdictWord::NoVerdict
                          ? json(nullptr)
                          : json(verdictWordText(figure->word))}};
    }
    runs.push_back({{"dateTime", run.dateTime},
                    {"utcSeconds", run.utcSeconds ? json(*run.utcSeconds) : json(nullptr)},
                    {"setup", listing.setups[run.setup].name},
                    {"scores", scores},
                    {"warnings", run.warnings},
                    {"changes", changes}});
  }
  json comparisons = json::array();
  for (const ListedComparison& comparison : listing.comparisons) {
    json scores = json::object();
    for (const ScoreKind score : kScoreKinds) {
      const auto& figure = comparison.score(score);
      if (!figure) continue;
      scores[scoreKey(score)] = {
          {"ratio", figure->ratio},
          {"verdict", figure->verdict == verdictWordText(VerdictWord::NoVerdict)
                          ? json(nullptr)
                          : json(figure->verdict)}};
    }
    comparisons.push_back({{"name", comparison.name},
                           {"utcSeconds", comparison.utcSeconds},
                           {"dateTime", dateTimeTextOf(comparison.utcSeconds, 0)},
                           {"rounds", comparison.rounds},
                           {"option", comparison.option},
                           {"baselineProgram", comparison.baselineProgram},
                           {"candidateProgram", comparison.candidateProgram},
                           {"scores", scores},
                           {"warnings",
                            {{"baseline", comparison.baselineWarnings},
                             {"candidate", comparison.candidateWarnings}}}});
  }
  const json document = {
      {"history", listing.source.file},
      {"historyFound", listing.source.fileFound},
      {"host", listing.source.host},
      {"baseline", listing.baselineName ? json(*listing.baselineName) : json(nullptr)},
      {"baselineSetup",
       listing.baselineSetup ? json(listing.setups[*listing.baselineSetup].name) : json(nullptr)},
      {"thresholdPercent", listing.thresholdFraction * 100.0},
      {"setups", setups},
      {"runs", runs},
      {"comparisons", comparisons}};
  return document.dump(2, ' ', true, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace keldoran
