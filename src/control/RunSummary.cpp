#include "control/RunSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/ErrorCode.h"
#include "base/VisibleText.h"
#include "base/Workload.h"
#include "figures/MedianInterval.h"
#include "figures/Statistics.h"

namespace keldoran {
namespace {

constexpr std::string_view kMeasuredLabel = "Measured: ";
constexpr std::string_view kContinuation = "  ";
constexpr std::string_view kPartSeparator = "; ";

// Scores are whole numbers; every digit is printed, however many there are.
std::string digitsOf(double score) {
  return std::to_string(static_cast<long long>(score));
}

// A whole score with its thousands grouped, "1,032,956"; a median between two runs is rounded as
// keldoran-compare rounds it, so no score shows a fraction.
std::string groupedOf(double score) {
  const std::string digits =
      std::to_string(static_cast<long long>(std::fabs(std::nearbyint(score))));
  std::string grouped = score < 0 ? "-" : "";
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

// The chance the interval holds the median, never more than it is: "95 %" from six runs on, "93 %"
// for five, "75 %" for three.
std::string coverageOf(const MedianInterval& interval) {
  const double percent = std::min(interval.coverage, kIntervalConfidence) * 100.0;
  return std::to_string(static_cast<int>(std::floor(percent + 1e-9))) + " %";
}

// One score as the report holds it: of one run, its digits; of several, the median with the
// half-width of its interval and the last run beside it:
// "1,032,956 ± 0.8 % (median of 7 runs; last run 1,030,112)", with the interval's chance when it
// is below 95 %: "(93 % interval; median of 5 runs; …)"; an interval that a ± would misstate by
// its two ends: "19,351 (93 %: 3,100–108,600; median of 5 runs; last run 20,000)".
std::string figureOf(const Statistics& statistics, const std::optional<MedianInterval>& interval,
                     double median) {
  const std::vector<double>& values = statistics.values;
  const double last = values.empty() ? median : values.back();
  if (values.size() < 2 || !interval) return digitsOf(last);
  const std::string runs =
      "median of " + std::to_string(values.size()) + " runs; last run " + groupedOf(last) + ")";
  if (interval->isUneven()) {
    return groupedOf(interval->median) + " (" + coverageOf(*interval) + ": " +
           groupedOf(interval->lower) + "\u2013" + groupedOf(interval->upper) + "; " + runs;
  }
  char halfWidth[32];
  std::snprintf(halfWidth, sizeof halfWidth, "%.1f", interval->halfWidthFraction() * 100.0);
  const std::string chance =
      interval->coverage < kIntervalConfidence ? coverageOf(*interval) + " interval; " : "";
  return groupedOf(interval->median) + " \u00b1 " + halfWidth + " % (" + chance + runs;
}

// How many columns UTF-8 text takes: one for each character.
std::size_t columnsOf(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char byte) { return (byte & 0xC0) != 0x80; }));
}

// `first` followed by `text`, broken after its "; " separators so that each line fits
// `columns`; a part longer than that stands on its own line, for brokenAtBlanks to break.
std::vector<std::string> linesFitting(std::string first, std::string_view text, int columns) {
  const std::size_t firstSize = first.size();
  std::vector<std::string> lines{std::move(first)};
  const auto width = static_cast<std::size_t>(columns);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(kPartSeparator, at);
    end = end == std::string::npos ? text.size() : end + kPartSeparator.size();
    const std::string_view part = text.substr(at, end - at);
    at = end;
    std::string& line = lines.back();
    const bool lineHasPart = line.size() > firstSize && line != kContinuation;
    // The separator's blank may hang past the edge.
    const std::size_t shownSize = columnsOf(line) + columnsOf(part) - (part.back() == ' ' ? 1 : 0);
    if (lineHasPart && shownSize > width) {
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(std::string(kContinuation));
    }
    lines.back() += part;
  }
  return lines;
}

// A line wider than `columns` broken at its blanks, each later line indented; a word wider than a
// line stands whole, so nothing is ever cut inside a word.
std::vector<std::string> brokenAtBlanks(std::string line, int columns) {
  const auto width = static_cast<std::size_t>(columns);
  std::vector<std::string> lines;
  while (columnsOf(line) > width) {
    const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    std::size_t cut = line.find(' ', indent);
    if (cut == std::string::npos) break;
    for (std::size_t at = cut; at != std::string::npos && columnsOf(line.substr(0, at)) <= width;
         at = line.find(' ', at + 1))
      cut = at;
    const std::size_t rest = line.find_first_not_of(' ', cut);
    if (rest == std::string::npos) break;
    std::string next = std::string(kContinuation) + line.substr(rest);
    line.erase(line.find_last_not_of(' ', cut) + 1);
    lines.push_back(std::move(line));
    line = std::move(next);
  }
  lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> scoreLines(const Report& report, const SummaryContext& context) {
  // A single test's score screen still stands in the terminal; only a spread would be new.
  const bool screenShowsScore = context.reader == SummaryReader::Terminal && report.runs < 2;
  std::vector<std::string> lines;
  for (const Workload workload : kWorkloads) {
    const std::optional<ReportedTest>& test = report.test(workload);
    if (!test) continue;
    const std::string figure = figureOf(test->statistics, test->interval, test->score);
    if (report.runMode == kFullRunModeKey) {
      lines.push_back(std::string(namesOf(workload).chartLabel) + " " + figure);
    } else if (!screenShowsScore) {
      lines.push_back(std::string(namesOf(workload).summaryLabel) + " " + figure);
    }
  }
  if (report.overall && report.overallStatistics)
    lines.push_back("Overall Speed: " +
                    figureOf(*report.overallStatistics, report.overallInterval, *report.overall));
  if (report.advice) lines.push_back("Advice: " + *report.advice);
  if (context.reader == SummaryReader::Script) return lines;
  // A terminal gets a long score, one whose interval is shown by its ends, in lines that fit.
  std::vector<std::string> fitting;
  for (const std::string& line : lines)
    for (std::string& part : linesFitting("", line, context.terminalColumns))
      fitting.push_back(std::move(part));
  return fitting;
}

// What speaks against the figures: each test's, the overall score's, then the machine's.
std::vector<std::string> warningLines(const Report& report) {
  std::vector<std::string> lines;
  for (const Workload workload : kWorkloads)
    if (const std::optional<ReportedTest>& test = report.test(workload))
      for (const std::string& warning : test->warnings) lines.push_back("Warning: " + warning);
  for (const std::string& warning : report.overallWarnings) lines.push_back("Warning: " + warning);
  for (const std::string& warning : report.warnings) lines.push_back("Warning: " + warning);
  return lines;
}

}  // namespace

std::vector<std::string> completedRunSummary(const Report& report, const SummaryContext& context) {
  std::vector<std::string> lines{"KELDORAN " + report.programVersion +
                                 " Results (clock: " + report.clock + ")"};
  if (!report.measured.empty()) {
    if (context.reader == SummaryReader::Script) {
      lines.push_back(std::string(kMeasuredLabel) + report.measured);
    } else {
      for (std::string& line :
           linesFitting(std::string(kMeasuredLabel), report.measured, context.terminalColumns))
        lines.push_back(std::move(line));
    }
  }
  if (!context.runsLine.empty()) lines.push_back(context.runsLine);
  // The figures close the summary, so `tail` finds them whatever speaks against them.
  for (std::string& line : warningLines(report)) lines.push_back(std::move(line));
  for (std::string& line : scoreLines(report, context)) lines.push_back(std::move(line));
  if (context.reader == SummaryReader::Script) return lines;
  // A narrow terminal would wrap a long line inside a word: it is broken at a blank instead.
  std::vector<std::string> fitting;
  for (std::string& line : lines)
    for (std::string& part : brokenAtBlanks(std::move(line), context.terminalColumns))
      fitting.push_back(std::move(part));
  return fitting;
}

std::vector<std::string> unfinishedRunSummary(const ProgramRecord& record,
                                              const std::string& programVersion,
                                              SummaryReader reader) {
  // The abort and fatal-error screens still stand in a terminal and say it all.
  if (!record.runMode || reader == SummaryReader::Terminal) return {};
  const std::string program = "KELDORAN " + programVersion;
  if (record.failure) {
    return {program + ": CRITICAL ERROR! Run-Time error # " +
            std::to_string(errorNumber(record.failure->code)) + " at line # " +
            std::to_string(record.failure->line) + " has occured."};
  }
  return {program + ": *** Testing Aborted By User ***"};
}

std::string summaryText(const std::vector<std::string>& lines) {
  std::string text;
  // A summary names settings and paths from outside (TERM, the display): none drives a terminal.
  for (const std::string& line : lines) text += visibleText(line) + '\n';
  return text;
}

}  // namespace keldoran
