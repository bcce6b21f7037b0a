/*
 * Formats one Comparison's verdicts four ways: a padded plain-text table, CSV, Markdown and JSON.
 * The text table and the Markdown both build their rows with rowsOf, one row per report for each
 * score kind. They then add the same notes, built by oneRunNote, fewRunsNote and designNotes, and
 * verdictNotes hands those notes back as a list. The CSV adds interval, verdict and per-clock rows
 * after the side-by-side CSV from compareCsv. The first report in comparison.reports is the
 * baseline in every format: its ratio cell reads "base" and the JSON names it under "baseline".
 */
#include "compare/VerdictFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "compare/CellText.h"
#include "compare/ClockVerdictText.h"
#include "compare/CompareTable.h"
#include "compare/FigureText.h"
#include "compare/WrappedText.h"
#include "figures/DetectableChange.h"
#include "figures/MedianInterval.h"
#include "figures/PairedVerdict.h"
#include "figures/RatioInterval.h"
#include "figures/Statistics.h"

namespace keldoran {
namespace {

// Widest report name the text table shows before shortName cuts it.
constexpr std::size_t kWidestName = 22;

// %.15g keeps at most 15 significant digits and drops trailing zeros. So 0.07 * 100.0, which is
// 7.000000000000001 in doubles, prints as "7", and 2.5 prints as "2.5".
std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// A long path keeps its end, where the file's own name is.
std::string shortName(const std::string& name) {
  // Names of exactly kWidestName characters are kept whole. A 30-character name becomes "..." and
  // its last 19 characters, 22 in all.
  if (name.size() <= kWidestName) return name;
  return "..." + name.substr(name.size() - (kWidestName - 3));
}

// Empty when there is no interval; otherwise both bounds through ratioText, joined by "-".
std::string intervalText(const std::optional<RatioInterval>& interval) {
  if (!interval) return "";
  return ratioText(interval->low) + "-" + ratioText(interval->high);
}

// The cells of one row of the table: score, report, median, CV, ratio, interval, verdict.
struct Cells {
  // Index order matches the header in verdictTable. The text table right-aligns columns 2 and 3,
  // and the Markdown bolds the word in column 6.
  std::array<std::string, 7> text;
};

// Score-major order: all rows of the first score kind, then the next. A report without a figure of
// that kind adds no row. `index` is the position in comparison.reports, not among the rows shown.
// So only the first report can read "base", and if it lacks this score no row does.
std::vector<Cells> rowsOf(const Comparison& comparison, bool cutNames) {
  std::vector<Cells> rows;
  for (const ScoreKind score : kScoreKinds) {
    bool first = true;
    for (std::size_t index = 0; index < comparison.reports.size(); ++index) {
      const ReportVerdicts& report = comparison.reports[index];
      const auto& figure = report.score(score);
      if (!figure) continue;
      Cells row;
      // The score label appears only on the group's first row, so it reads as spanning the group.
      row.text[0] = first ? scoreLabel(score) : "";
      first = false;
      row.text[1] = cutNames ? shortName(report.shown.name) : report.shown.name;
      row.text[2] = scoreText(figure->median);
      row.text[3] =
          figure->coefficientOfVariation ? percentText(*figure->coefficientOfVariation) : "";
      // The baseline row leaves the interval and verdict cells empty.
      if (index == 0) {
        row.text[4] = "base";
      } else if (!figure->verdict || !figure->verdict->ratio) {
        row.text[4] = "-";
        row.text[6] = "-";
      } else {
        const Verdict& verdict = *figure->verdict;
        row.text[4] = ratioText(*verdict.ratio);
        // A ratio without an interval still gets its verdict cell from verdictCellText.
        row.text[5] = verdict.interval95 ? intervalText(verdict.interval95) : "no interval";
        row.text[6] = verdictCellText(*figure);
      }
      rows.push_back(row);
    }
  }
  return rows;
}

std::string thresholdText(const Comparison& comparison) {
  // A thresholdFraction of 0.05 reads "5%".
  return numberText(comparison.thresholdFraction * 100.0) + "%";
}

// Why a ratio without an interval has no verdict: too few rounds, or a single run a side.
std::string oneRunNote(const Comparison& comparison) {
  // Rounds with both clocks take kFewestRoundsForBothClocks, and rounds alone take
  // kFewestRoundsForConfidence. Without rounds the reports were made apart, and the cause is taken
  // to be one run a side.
  if (comparison.rounds > 0 && comparison.bothClocks)
    return "Below " + std::to_string(kFewestRoundsForBothClocks) +
           " rounds no interval reaches 97.5% on each clock: no verdict is given.";
  if (comparison.rounds > 0)
    return "Below " + std::to_string(kFewestRoundsForConfidence) +
           " rounds no interval reaches 95%: no verdict is given.";
  return "With one run a side no interval can be given: no verdict is given.";
}

bool anyBelowConfidence(const Comparison& comparison) {
  // True when comparison.leastCoverage is under kIntervalConfidence; both the table and the notes
  // then add fewRunsNote.
  return comparison.leastCoverage < kIntervalConfidence;
}

// Too few runs for 95 %: what the intervals shown are worth instead, broken before `lineBreak`.
std::string fewRunsNote(const Comparison& comparison, const std::string& lineBreak) {
  // Both clocks need more runs than one ratio, so the threshold named depends on bothClocks.
  const int fewest = comparison.bothClocks ? kFewestRunsForEachClockConfidence
                                           : kFewestRunsForRatioConfidence;
  // The coverage is floored to a whole percent so it never reads higher than it is: 0.9375 gives
  // 93.75, floored to "93%". `lineBreak` is "\n" in the text table and " " elsewhere.
  return "Below " + std::to_string(fewest) +
         " runs a side an interval is the runs' whole range: it holds the ratio" + lineBreak +
         "with a chance of at least " +
         fixedDecimalsText(std::floor(comparison.leastCoverage * 100.0), 0) + "%, not 95%.";
}

// Each warned report by name, its warnings under it, broken to 80 columns.
std::string warningsBlock(const Comparison& comparison) {
  std::string text;
  std::vector<const ComparedReport*> listed;
  for (const ReportVerdicts& report : comparison.reports) {
    if (report.shown.warnings.empty()) continue;
    // A file compared with itself has its warnings listed once.
    const auto sameAs = [&](const ComparedReport* earlier) {
      // Only an earlier report with the same name and an equal list of warnings counts as the
      // same. Same name with different warnings is listed twice.
      return earlier->name == report.shown.name && earlier->warnings == report.shown.warnings;
    };
    if (std::any_of(listed.begin(), listed.end(), sameAs)) continue;
    listed.push_back(&report.shown);
    text += "Warnings of " + shortName(report.shown.name) + ":\n";
    for (const std::string& warning : report.shown.warnings) text += wrappedAtBlanks(warning, 2, 4);
  }
  // The leading blank line is added only when something was listed, so no warnings adds nothing.
  return text.empty() ? text : "\n" + text;
}

// How the verdicts were reached, and the smallest change each could have seen: lines of text.
std::vector<std::string> designNotes(const Comparison& comparison) {
  std::vector<std::string> notes;
  // At most one design note is written: interleaved rounds; reports made apart with too few drift
  // pairs, so no verdict; or reports made apart with widened intervals. A single report without
  // rounds gets none.
  if (comparison.rounds > 0) {
    notes.push_back("Interleaved: " + std::to_string(comparison.rounds) +
                    (comparison.rounds == 1 ? " round" : " rounds") + " of both programs in turn; each ratio is the median of the rounds' "
                    "paired ratios.");
  } else if (comparison.reports.size() > 1 &&
             comparison.driftPairsKnown < comparison.driftPairsNeeded) {
    notes.push_back(
        "Reports made apart: no verdict without this machine's drift between sessions (" +
        std::to_string(comparison.driftPairsKnown) + " of " +
        std::to_string(comparison.driftPairsNeeded) +
        " earlier pairs of this setup in the history); compare builds with "
        "keldoran-compare --run.");
  } else if (comparison.reports.size() > 1) {
    notes.push_back(
        "Reports made apart: each interval widened by this machine's drift between "
        "sessions (up to " +
        fixedDecimalsText((comparison.largestDrift - 1.0) * 100.0, 1) + "%).");
  }
  if (comparison.bothClocks)
    notes.push_back(std::string("Both clocks judged from the same ") +
                    (comparison.rounds > 0 ? "rounds" : "runs") +
                    ": processor time sees the work, the monotonic clock the work and the "
                    "waiting; each interval holds with 97.5%, so that together they keep 95%.");
  if (!comparison.oneClockReports.empty()) {
    std::string names;
    for (const std::string& name : comparison.oneClockReports)
      names += (names.empty() ? "" : ", ") + shortName(name);
    notes.push_back("One clock only: " + names +
                    " did not time every repetition on both clocks (a report before format 5); "
                    "its scores are judged as they stand.");
  }
  for (const std::string& change : comparison.levelChanges) notes.push_back(change + ".");
  // Starts at 1 because the baseline has no verdict against itself.
  for (std::size_t index = 1; index < comparison.reports.size(); ++index) {
    std::string line;
    for (const ScoreKind score : kScoreKinds) {
      const auto& figure = comparison.reports[index].score(score);
      // First, one line per score judged on both clocks, telling what each clock said.
      if (!figure || !figure->verdict || !figure->clocks) continue;
      notes.push_back(std::string(scoreLabel(score)) + ": " +
                      clockVerdictText(*figure->clocks, figure->verdict->word) + ".");
    }
    for (const ScoreKind score : kScoreKinds) {
      const auto& figure = comparison.reports[index].score(score);
      // A score without a verdict has no smallest change to report.
      if (!figure || !figure->verdict || figure->verdict->word == VerdictWord::NoVerdict) continue;
      // With clocks, the per-kind text is joined with "; "; otherwise one percentage per score is
      // joined with ", ".
      if (figure->clocks) {
        const std::string kinds =
            smallestChangeByKindText(*figure->clocks, comparison.thresholdFraction);
        if (!kinds.empty())
          line += (line.empty() ? "" : "; ") + std::string(scoreLabel(score)) + " " + kinds;
        continue;
      }
      const auto detects = smallestDetectableChange(*figure->verdict, comparison.thresholdFraction);
      if (!detects) continue;
      line += (line.empty() ? "" : ", ") + std::string(scoreLabel(score)) + " " +
              fixedDecimalsText(*detects * 100.0, 1) + "%";
    }
    if (line.empty()) continue;
    // The report's name is added only with more than two reports; with two there is only one
    // compared report to mean.
    notes.push_back("Smallest change it could see" +
                    (comparison.reports.size() > 2
                         ? " (" + shortName(comparison.reports[index].shown.name) + ")"
                         : std::string()) +
                    ": " + line + ".");
  }
  return notes;
}

// Rows of what each clock said of a score, when some report was judged on both: each clock's ratio,
// interval and verdict, and which kind decided.
std::string clockRowsCsv(const Comparison& comparison, ScoreKind score) {
  // Returns the figure's ClockVerdicts or null. The pointer doubles as the predicate for none_of.
  const auto clocksOf = [&](const ReportVerdicts& report) -> const ClockVerdicts* {
    const auto& figure = report.score(score);
    return figure && figure->clocks ? &*figure->clocks : nullptr;
  };
  // No report judged on both clocks gives no rows at all.
  if (std::none_of(comparison.reports.begin(), comparison.reports.end(), clocksOf)) return "";
  const std::string key = scoreKey(score);
  std::string csv;
  // Two passes, one per clock. The member pointer picks the work or the wall Verdict, and the name
  // forms the row keys.
  for (const auto& [name, clock] :
       {std::pair{"Work", &ClockVerdicts::work}, std::pair{"Wall", &ClockVerdicts::wall}}) {
    std::string ratio = key + name + "Ratio", low = key + name + "IntervalLow",
                high = key + name + "IntervalHigh", word = key + name + "Verdict";
    for (const ReportVerdicts& report : comparison.reports) {
      const ClockVerdicts* clocks = clocksOf(report);
      // A report without clocks gets empty fields, so every row keeps one field per report.
      const Verdict* verdict = clocks ? &(clocks->*clock) : nullptr;
      const bool hasInterval = verdict && verdict->interval95;
      ratio += "," + (verdict && verdict->ratio ? ratioText(*verdict->ratio) : std::string());
      low += "," + (hasInterval ? ratioText(verdict->interval95->low) : std::string());
      high += "," + (hasInterval ? ratioText(verdict->interval95->high) : std::string());
      word += "," + (verdict ? std::string(verdictWordText(verdict->word)) : std::string());
    }
    csv += ratio + "\n" + low + "\n" + high + "\n" + word + "\n";
  }
  std::string decided = key + "DecidedBy";
  for (const ReportVerdicts& report : comparison.reports) {
    const ClockVerdicts* clocks = clocksOf(report);
    // A figure with clocks is taken to also have a verdict; that verdict's word picks the deciding
    // kind.
    decided += "," + (clocks ? decidingKindOf(*clocks, report.score(score)->verdict->word)
                             : std::string());
  }
  return csv + decided + "\n";
}

}  // namespace

std::string verdictTable(const Comparison& comparison, std::span<const std::string> differences) {
  std::string text;
  for (const ReportVerdicts& report : comparison.reports) {
    const ComparedReport& shown = report.shown;
    // One header line per report: cut name, run mode, clock, run count with singular or plural,
    // and display.
    text += shortName(shown.name) + ": " + shown.runMode + ", " + shown.clock + " clock, " +
            std::to_string(shown.runs) + (shown.runs == 1 ? " run" : " runs") + ", " +
            shown.display + "\n";
  }
  text += "\n";
  const std::vector<Cells> rows = rowsOf(comparison, true);
  const Cells header{{"score", "report", "median", "CV", "ratio", "95% interval", "verdict"}};
  // Each column is as wide as its widest cell, header included. This keeps every pad length below
  // non-negative.
  std::array<std::size_t, 7> widths{};
  for (std::size_t column = 0; column < widths.size(); ++column) {
    widths[column] = header.text[column].size();
    for (const Cells& row : rows)
      widths[column] = std::max(widths[column], row.text[column].size());
  }
  const auto line = [&](const Cells& row) {
    std::string out;
    for (std::size_t column = 0; column < widths.size(); ++column) {
      const std::string& cell = row.text[column];
      // Only the median and CV columns are right-aligned.
      const bool rightAligned = column == 2 || column == 3;
      const std::string pad(widths[column] - cell.size(), ' ');
      out += rightAligned ? pad + cell : cell + pad;
      if (column + 1 < widths.size()) out += "  ";
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\n";
  };
  text += line(header);
  for (const Cells& row : rows) text += line(row);
  text += "\nA difference counts when it is larger than " + thresholdText(comparison) +
          " and its 95% interval excludes 1.\n";
  // The notes follow in a fixed order: no interval, low coverage, design notes, differences, then
  // warnings.
  if (comparison.anyWithoutInterval) text += oneRunNote(comparison) + "\n";
  if (anyBelowConfidence(comparison)) text += fewRunsNote(comparison, "\n") + "\n";
  // Design notes are wrapped to 80 columns with no indent.
  for (const std::string& note : designNotes(comparison)) text += wrappedAtBlanks(note);
  for (const std::string& difference : differences)
    text += "Not like with like: " + difference + "\n";
  return text + warningsBlock(comparison);
}

std::string verdictCsv(const Comparison& comparison) {
  std::vector<ComparedReport> shown;
  for (const ReportVerdicts& report : comparison.reports) shown.push_back(report.shown);
  std::string csv = compareCsv(shown);
  for (const ScoreKind score : kScoreKinds) {
    const std::string key = scoreKey(score);
    std::string low = key + "IntervalLow", high = key + "IntervalHigh", word = key + "Verdict";
    bool any = false;
    for (const ReportVerdicts& report : comparison.reports) {
      const auto& figure = report.score(score);
      const Verdict* verdict = figure && figure->verdict ? &*figure->verdict : nullptr;
      // `any` is set by a figure even without a verdict. A score no report has adds no rows.
      any = any || figure;
      const bool hasInterval = verdict && verdict->interval95;
      low += "," + (hasInterval ? ratioText(verdict->interval95->low) : std::string());
      high += "," + (hasInterval ? ratioText(verdict->interval95->high) : std::string());
      // The verdict word is written only where there is a ratio, as the table shows "-" otherwise.
      word += "," + (verdict && verdict->ratio ? std::string(verdictWordText(verdict->word))
                                               : std::string());
    }
    if (any) csv += low + "\n" + high + "\n" + word + "\n";
    // Per-clock rows follow each score's rows; clockRowsCsv returns nothing when no report has
    // both clocks.
    csv += clockRowsCsv(comparison, score);
  }
  // Each report's warnings in its own column, joined into one field.
  csv += "warnings";
  for (const ReportVerdicts& report : comparison.reports) {
    std::string joined;
    for (const std::string& warning : report.shown.warnings)
      joined += (joined.empty() ? "" : "; ") + warning;
    // csvField makes the joined warnings one field, even when they hold commas.
    csv += "," + csvField(joined);
  }
  return csv + "\n";
}

std::string verdictMarkdown(const Comparison& comparison,
                            std::span<const std::string> differences) {
  // The alignment row right-aligns median, CV and ratio.
  std::string text =
      "| score | report | median | CV | ratio | 95% interval | verdict |\n"
      "|---|---|--:|--:|--:|---|---|\n";
  // Full names here, since a Markdown table has no 80-column limit.
  for (const Cells& row : rowsOf(comparison, false)) {
    text += "|";
    for (std::size_t column = 0; column < row.text.size(); ++column) {
      std::string cell = markdownText(row.text[column]);
      // The word in bold, the kind that decided it after: **slower** (waiting).
      for (const char* word : {"faster", "slower"})
        if (column == 6 && cell.starts_with(word)) cell = "**" + cell.insert(6, "**");
      text += " " + cell + " |";
    }
    text += "\n";
  }
  // All notes run together as one paragraph, joined by blanks.
  text += "\nA difference counts when it is larger than " + thresholdText(comparison) +
          " and its 95% interval excludes 1.";
  if (comparison.anyWithoutInterval) text += " " + oneRunNote(comparison);
  if (anyBelowConfidence(comparison)) text += " " + fewRunsNote(comparison, " ");
  for (const std::string& note : designNotes(comparison)) text += " " + markdownText(note);
  text += "\n";
  if (!differences.empty()) {
    text += "\nNot like with like:\n\n";
    for (const std::string& difference : differences)
      text += "- " + markdownText(difference) + "\n";
  }
  std::string warned;
  // Unlike warningsBlock, every report's warnings are listed, each under its full name, with no
  // merging of repeats.
  for (const ReportVerdicts& report : comparison.reports)
    for (const std::string& warning : report.shown.warnings)
      warned += "- " + markdownText(report.shown.name) + ": " + markdownText(warning) + "\n";
  if (!warned.empty()) text += "\nWarnings:\n\n" + warned;
  return text;
}

std::string verdictJson(const Comparison& comparison, std::span<const std::string> differences) {
  using nlohmann::json;
  // Optional intervals become [low, high] or null. `coverage` is generic, so it serves both
  // interval types.
  const auto ratioInterval = [](const std::optional<RatioInterval>& bounds) -> json {
    if (!bounds) return nullptr;
    return json::array({bounds->low, bounds->high});
  };
  const auto medianInterval = [](const std::optional<MedianInterval>& bounds) -> json {
    if (!bounds) return nullptr;
    return json::array({bounds->lower, bounds->upper});
  };
  const auto coverage = [](const auto& bounds) -> json {
    return bounds ? json(bounds->coverage) : json(nullptr);
  };
  json reports = json::array();
  for (const ReportVerdicts& report : comparison.reports) {
    json scores = json::object();
    for (const ScoreKind score : kScoreKinds) {
      const auto& figure = report.score(score);
      if (!figure) continue;
      json entry = {{"median", figure->median},
                    {"values", figure->values},
                    {"medianInterval95", medianInterval(figure->medianInterval95)},
                    {"medianIntervalCoverage", coverage(figure->medianInterval95)}};
      entry["coefficientOfVariation"] =
          figure->coefficientOfVariation ? json(*figure->coefficientOfVariation) : json(nullptr);
      if (figure->verdict) {
        const Verdict& verdict = *figure->verdict;
        entry["ratio"] = verdict.ratio ? json(*verdict.ratio) : json(nullptr);
        entry["ratioInterval95"] = ratioInterval(verdict.interval95);
        entry["ratioIntervalCoverage"] = coverage(verdict.interval95);
        entry["verdict"] = verdict.ratio ? json(verdictWordText(verdict.word)) : json(nullptr);
        // detectsPercent is null for NoVerdict. The per-clock entries below compute it whatever
        // their word.
        const auto detects = verdict.word == VerdictWord::NoVerdict
                                 ? std::nullopt
                                 : smallestDetectableChange(verdict, comparison.thresholdFraction);
        entry["detectsPercent"] = detects ? json(*detects * 100.0) : json(nullptr);
      }
      if (figure->clocks) {
        const auto clockEntry = [&](const Verdict& verdict) {
          const auto detects = smallestDetectableChange(verdict, comparison.thresholdFraction);
          return json{{"ratio", verdict.ratio ? json(*verdict.ratio) : json(nullptr)},
                      {"ratioInterval", ratioInterval(verdict.interval95)},
                      {"ratioIntervalCoverage", coverage(verdict.interval95)},
                      {"verdict", verdictWordText(verdict.word)},
                      {"detectsPercent", detects ? json(*detects * 100.0) : json(nullptr)}};
        };
        entry["work"] = clockEntry(figure->clocks->work);
        entry["wall"] = clockEntry(figure->clocks->wall);
        entry["waitingMeasurable"] = figure->clocks->waitingMeasurable;
        // decidedBy comes from the score's overall verdict word, read from the verdict taken to
        // exist alongside clocks.
        entry["decidedBy"] = decidingKindOf(*figure->clocks, figure->verdict->word);
      }
      scores[scoreKey(score)] = entry;
    }
    reports.push_back({{"name", report.shown.name},
                       {"runMode", report.shown.runMode},
                       {"clock", report.shown.clock},
                       {"display", report.shown.display},
                       {"runs", report.shown.runs},
                       {"scores", scores},
                       {"warnings", report.shown.warnings}});
  }
  // With no reports the baseline is null.
  const json document = {
      {"baseline",
       comparison.reports.empty() ? json(nullptr) : json(comparison.reports.front().shown.name)},
      {"thresholdPercent", comparison.thresholdFraction * 100.0},
      {"design", comparison.rounds > 0 ? "interleaved" : "reports made apart"},
      {"rounds", comparison.rounds},
      {"roundsStopped",
       comparison.roundsStopped.empty() ? json(nullptr) : json(comparison.roundsStopped)},
      {"roundsEnd",
       comparison.roundsEndLine.empty() ? json(nullptr) : json(comparison.roundsEndLine)},
      {"notes", designNotes(comparison)},
      {"confidence", kIntervalConfidence},
      {"reports", reports},
      {"differences", differences}};
  // Indent of 2, with non-ASCII escaped. Invalid UTF-8 is replaced with U+FFFD instead of making
  // dump throw.
  return document.dump(2, ' ', true, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string verdictCellText(const ScoreVerdict& figure) {
  // "-" without a verdict or a ratio, as in the table's verdict column.
  if (!figure.verdict || !figure.verdict->ratio) return "-";
  std::string cell = verdictWordText(figure.verdict->word);
  if (figure.clocks) {
    const std::string kind = decidingKindOf(*figure.clocks, figure.verdict->word);
    // The deciding kind is added only when decidingKindOf names one: "slower (work)".
    if (!kind.empty()) cell += " (" + kind + ")";
  }
  return cell;
}

// The same notes in the same order as verdictTable prints after its threshold line, with the
// few-runs note kept on one line.
std::vector<std::string> verdictNotes(const Comparison& comparison) {
  std::vector<std::string> notes;
  if (comparison.anyWithoutInterval) notes.push_back(oneRunNote(comparison));
  if (anyBelowConfidence(comparison)) notes.push_back(fewRunsNote(comparison, " "));
  for (std::string& note : designNotes(comparison)) notes.push_back(std::move(note));
  return notes;
}

}  // namespace keldoran
