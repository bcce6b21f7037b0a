#include "control/RunSummary.h"

#include <cmath>
#include <cstdio>

#include "base/ErrorCode.h"
#include "base/Workload.h"
#include "figures/MedianInterval.h"
#include "results/AdviceSelector.h"

namespace keldoran {
namespace {

constexpr std::string_view kMeasuredLabel = "Measured: ";
constexpr std::string_view kContinuation = "  ";
constexpr std::string_view kPartSeparator = "; ";

// Scores are whole numbers; every digit is printed, however many there are.
std::string digitsOf(float score) {
  return std::to_string(static_cast<long long>(score));
}

// A whole score with its thousands grouped, "1,032,956"; a median between two runs keeps its half.
std::string groupedOf(double score) {
  const bool half = score != std::floor(score);
  std::string digits = std::to_string(static_cast<long long>(std::fabs(std::trunc(score))));
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return (score < 0 ? "-" : "") + digits + (half ? ".5" : "");
}

// One score as the summary gives it: of one run, its digits; of several, the median with the
// half-width of its interval and the last run beside it:
// "1,032,956 ± 0.8 % (median of 5 runs; last run 1,030,112)".
template <typename ScoreOf>
std::string figureOf(const ProgramRecord& record, ScoreOf scoreOf) {
  if (record.runs.size() < 2) return digitsOf(scoreOf(record.lastScores()));
  std::vector<double> values;
  for (const RunRecord& run : record.runs) values.push_back(scoreOf(run.scores()));
  const MedianInterval interval = medianIntervalOf(values);
  char halfWidth[32];
  std::snprintf(halfWidth, sizeof halfWidth, "%.1f", interval.halfWidthFraction() * 100.0);
  return groupedOf(interval.median) + " \u00b1 " + halfWidth + " % (median of " +
         std::to_string(values.size()) +
         " runs; last run " + groupedOf(scoreOf(record.lastScores())) + ")";
}

// The measured line broken after its "; " separators so that each line fits `columns`; a part
// longer than that stands whole on its own line.
std::vector<std::string> measuredLines(const std::string& measured, int columns) {
  std::vector<std::string> lines{std::string(kMeasuredLabel)};
  const auto width = static_cast<std::size_t>(columns);
  std::size_t at = 0;
  while (at < measured.size()) {
    std::size_t end = measured.find(kPartSeparator, at);
    end = end == std::string::npos ? measured.size() : end + kPartSeparator.size();
    std::string part = measured.substr(at, end - at);
    at = end;
    std::string& line = lines.back();
    const bool lineHasPart = line.size() > kMeasuredLabel.size() && line != kContinuation;
    // The separator's blank may hang past the edge.
    const std::size_t shownSize = line.size() + part.size() - (part.back() == ' ' ? 1 : 0);
    if (lineHasPart && shownSize > width) {
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(std::string(kContinuation));
    }
    lines.back() += part;
  }
  return lines;
}

std::vector<std::string> scoreLines(const ProgramRecord& record, const SummaryContext& context) {
  const Scores scores = record.lastScores();
  const bool several = record.runs.size() >= 2;
  // A single test's score screen still stands in the terminal; only a spread would be new.
  const bool screenShowsScore = context.reader == SummaryReader::Terminal && !several;
  const auto line = [&](std::string_view label, Workload workload) {
    return std::string(label) + " " +
           figureOf(record, [workload](const Scores& run) { return run.of(workload); });
  };
  if (const std::optional<Workload> alone = aloneWorkloadOf(*record.runMode)) {
    if (screenShowsScore) return {};
    return {line(namesOf(*alone).summaryLabel, *alone)};
  }
  std::vector<std::string> lines;
  for (const Workload workload : kWorkloads)
    lines.push_back(line(namesOf(workload).chartLabel, workload));
  lines.push_back("Overall Speed: " +
                  figureOf(record, [](const Scores& run) { return run.overall; }));
  lines.push_back("Advice: " + std::string(adviceFor(scores.cpu, scores.video, scores.disk)));
  return lines;
}

}  // namespace

std::vector<std::string> runSummary(const ProgramRecord& record, const SummaryContext& context) {
  if (!record.runMode) return {};
  // The abort and fatal-error screens still stand in a terminal and say it all.
  const bool script = context.reader == SummaryReader::Script;
  const std::string program = "KELDORAN " + context.programVersion;
  if (record.failure) {
    if (!script) return {};
    return {program + ": CRITICAL ERROR! Run-Time error # " +
            std::to_string(errorNumber(record.failure->code)) + " at line # " +
            std::to_string(record.failure->line) + " has occured."};
  }
  if (!record.benchmarkCompleted) {
    if (!script) return {};
    return {program + ": *** Testing Aborted By User ***"};
  }

  std::vector<std::string> lines{program + " Results (clock: " + context.clockName + ")"};
  if (!context.measured.empty()) {
    if (script) {
      lines.push_back(std::string(kMeasuredLabel) + context.measured);
    } else {
      for (std::string& line : measuredLines(context.measured, context.terminalColumns)) {
        lines.push_back(std::move(line));
      }
    }
  }
  for (std::string& line : scoreLines(record, context)) lines.push_back(std::move(line));
  if (!context.runsLine.empty()) lines.push_back(context.runsLine);
  for (const std::string& warning : context.warnings) lines.push_back("Warning: " + warning);
  return lines;
}

std::string summaryText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

}  // namespace keldoran
