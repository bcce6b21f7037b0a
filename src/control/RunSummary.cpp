#include "control/RunSummary.h"

#include "base/ErrorCode.h"
#include "base/Statistics.h"
#include "results/AdviceSelector.h"

namespace keldoran {
namespace {

// Scores are whole numbers; every digit is printed, however many there are.
std::string digitsOf(float score) {
  return std::to_string(static_cast<long long>(score));
}

// " (3 runs: median 950, CV 5.3%)" after a score of several runs; nothing after a single run's.
std::string spreadOf(const ProgramRecord& record, float Scores::*score) {
  if (record.runs.size() < 2) return {};
  std::vector<double> values;
  for (const RunRecord& run : record.runs) values.push_back(run.scores().*score);
  return " (" + std::to_string(values.size()) +
         " runs: " + medianAndSpreadText(statisticsOf(values)) + ")";
}

}  // namespace

std::vector<std::string> runSummary(const ProgramRecord& record, const SummaryContext& context) {
  if (!record.runMode) return {};
  const std::string program = "KELDORAN " + context.programVersion;
  if (record.failure) {
    return {program + ": CRITICAL ERROR! Run-Time error # " +
            std::to_string(errorNumber(record.failure->code)) + " at line # " +
            std::to_string(record.failure->line) + " has occured."};
  }
  if (!record.benchmarkCompleted) return {program + ": *** Testing Aborted By User ***"};

  std::vector<std::string> lines;
  if (!context.measured.empty()) lines.push_back("Measured: " + context.measured);
  lines.push_back(program + " Results (clock: " + context.clockName + ")");
  const Scores scores = record.lastScores();
  switch (*record.runMode) {
    case RunMode::Full:
      lines.push_back("Processor  Speed: " + digitsOf(scores.cpu) + spreadOf(record, &Scores::cpu));
      lines.push_back("Video Card Speed: " + digitsOf(scores.video) +
                      spreadOf(record, &Scores::video));
      lines.push_back("Hard Disk  Speed: " + digitsOf(scores.disk) +
                      spreadOf(record, &Scores::disk));
      lines.push_back("Overall Speed: " + digitsOf(scores.overall) +
                      spreadOf(record, &Scores::overall));
      lines.push_back("Advice: " +
                      std::string(AdviceSelector(scores.cpu, scores.video, scores.disk)));
      break;
    case RunMode::CpuOnly:
      lines.push_back("CPU Score: " + digitsOf(scores.cpu) + spreadOf(record, &Scores::cpu));
      break;
    case RunMode::VideoOnly:
      lines.push_back("Video Card Score: " + digitsOf(scores.video) +
                      spreadOf(record, &Scores::video));
      break;
    case RunMode::DiskOnly:
      lines.push_back("Hard Disk Drive Score: " + digitsOf(scores.disk) +
                      spreadOf(record, &Scores::disk));
      break;
  }
  return lines;
}

std::string summaryText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

}  // namespace keldoran
