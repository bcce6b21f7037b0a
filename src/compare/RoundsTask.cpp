#include "compare/RoundsTask.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "base/Environment.h"
#include "base/UpperCase.h"
#include "base/Workload.h"
#include "compare/InterleavedComparison.h"
#include "compare/InterleavedRun.h"
#include "compare/KeptFolder.h"
#include "compare/RoundsGoal.h"
#include "figures/Median.h"
#include "figures/PairedVerdict.h"
#include "history/RunHistory.h"

namespace keldoran {
namespace {

// Whether `path` names a program this user may run.
bool isRunnable(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// Each round, with the running median of every paired ratio so far.
std::string roundProgressLine(const RoundReport& done, const InterleavedReports& so, int rounds) {
  std::string line = "round " + std::to_string(done.round) + " of " + std::to_string(rounds) + ":";
  for (const ScoreKind score : kScoreKinds) {
    const auto ratios =
        pairedRatiosOf(roundValuesOf(so.baseline, score), roundValuesOf(so.candidate, score));
    if (ratios.empty()) continue;
    char figure[64];
    std::snprintf(figure, sizeof figure, " %s %.3f", scoreLabel(score), medianOf(ratios));
    line += figure;
  }
  return line;
}

// A new folder of this user's under TMPDIR (else /tmp) for the sides' reports; else why not.
std::variant<std::filesystem::path, std::string> roundsScratch() {
  const std::string named = valueOf(processEnvironment(), "TMPDIR");
  const std::filesystem::path under = named.empty() ? "/tmp" : named;
  std::string pattern = (under / "keldoran-compare-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    return (named.empty() ? "/tmp" : "TMPDIR " + named) +
           ": cannot make a folder for the rounds' reports: " + std::strerror(errno);
  return std::filesystem::path(pattern);
}

// The program as a shell finds it: a name with a slash as it stands, else the first runnable file
// of that name on PATH, else one in the current folder as ./NAME, so that no name reads as an
// option to a script's interpreter; none when there is no such program.
std::optional<std::string> programPathOf(const std::string& name) {
  if (name.find('/') != std::string::npos)
    return isRunnable(name) ? std::optional(name) : std::nullopt;
  const std::string searched = valueOf(processEnvironment(), "PATH");
  std::size_t start = 0;
  while (!searched.empty() && start <= searched.size()) {
    const std::size_t end = std::min(searched.find(':', start), searched.size());
    const std::string folder = searched.substr(start, end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (isRunnable(candidate)) return candidate;
    start = end + 1;
  }
  return isRunnable(name) ? std::optional("./" + name) : std::nullopt;
}

// Whether keldoran times a test with this option: -cpu, -video or -hdisk, read as it reads them.
bool timesATest(const std::string& option) {
  if (option.size() < 2) return false;
  const std::string word = upperCase(std::string_view(option).substr(1));
  return std::any_of(kWorkloadNames.begin(), kWorkloadNames.end(),
                     [&](const WorkloadNames& names) { return names.optionWord == word; });
}

// The command with its programs found as a shell finds them; none with why said, before any round.
std::optional<CompareCommand> runnableCommandOf(const CompareCommand& command,
                                                CompareOutcome& outcome) {
  CompareCommand found = command;
  for (std::size_t index = 0; index < 2; ++index) {
    const auto path = programPathOf(command.files[index]);
    if (!path) {
      outcome.failWith(command.files[index] + ": not a program this user can run",
                       CompareExitStatus::Usage);
      return std::nullopt;
    }
    found.files[index] = *path;
  }
  if (command.files.size() == 3 && !timesATest(command.files[2])) {
    outcome.failWith(command.files[2] +
                         ": not a keldoran option that times a test (-cpu, -video or -hdisk; "
                         "none for the full run)",
                     CompareExitStatus::Usage);
    return std::nullopt;
  }
  return found;
}

// How far the rounds came: how many are whole, why they stopped, and how far each score could see.
struct RoundsEnd {
  int done = 0;
  RoundsNext why = RoundsNext::GoOn;
  std::vector<ScoreReach> reaches;  // --run auto's
  double elapsedSeconds = 0.0;
  std::string line;  // why they stopped, as said; empty when the rounds given were all done
};

// After each whole round: its progress line, and whether the goal lets the rounds go on.
RoundProgress roundsWatch(const CompareCommand& command, const RoundsGoal& goal,
                          const ProgressLine& progress, RoundsEnd& end) {
  const auto started = std::chrono::steady_clock::now();
  return [&, started](const RoundReport& done, const InterleavedReports& so) {
    if (so.baseline.size() != so.candidate.size()) return AfterRun::GoOn;
    end.done = static_cast<int>(so.baseline.size());
    end.elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (goal.count == RoundsCount::Auto) {
      end.reaches = reachesOf(
          compareInterleaved(command.files[0], command.files[1], so, command.rules), goal.scores);
      progress(reachProgressLine(end.done, end.reaches));
    } else {
      progress(roundProgressLine(done, so, goal.rounds));
    }
    end.why = nextAfterRound(goal, end.reaches, end.done, end.elapsedSeconds);
    return end.why == RoundsNext::GoOn ? AfterRun::GoOn : AfterRun::Stop;
  };
}

// The rounds done: every round's reports of each side; none with why said.
std::optional<InterleavedReports> runRounds(const CompareCommand& command,
                                            const ProgressLine& progress, CompareOutcome& outcome,
                                            RoundsEnd& end) {
  const std::vector<std::string>& files = command.files;
  std::optional<KeptFolder> kept;
  if (!command.keepDirectory.empty()) {
    auto opened = KeptFolder::open(command.keepDirectory);
    if (auto* reason = std::get_if<std::string>(&opened)) {
      outcome.failWith(*reason, CompareExitStatus::Usage);
      return std::nullopt;
    }
    kept.emplace(std::move(std::get<KeptFolder>(opened)));
  }
  const auto scratch = roundsScratch();
  if (auto* reason = std::get_if<std::string>(&scratch)) {
    outcome.failWith(*reason, CompareExitStatus::BadInput);
    return std::nullopt;
  }
  const std::filesystem::path& directory = std::get<std::filesystem::path>(scratch);
  InterleavedPlan plan;
  plan.rounds = command.rounds;
  plan.baselineProgram = files[0];
  plan.candidateProgram = files[1];
  if (files.size() == 3) plan.arguments.push_back(files[2]);
  plan.environment = processEnvironmentEntries();
  plan.reportDirectory = directory;
  const RoundsGoal goal = roundsGoalOf(command);
  auto ran = runInterleaved(plan, roundsWatch(command, goal, progress, end));
  const auto notKept = kept ? kept->copyFilesOf(directory) : std::nullopt;
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  if (notKept) outcome.failWith(*notKept, CompareExitStatus::BadInput);
  outcome.stopSignal = heldStopSignal();
  if (outcome.stopSignal != 0) {
    outcome.complain("stopped after " + std::to_string(end.done) +
                     (goal.count == RoundsCount::Auto ? "" : " of " + std::to_string(plan.rounds)) +
                     " rounds: " +
                     (kept ? "their reports are kept in " + command.keepDirectory
                           : "their reports are thrown away") +
                     ", no comparison is made");
    return std::nullopt;
  }
  if (auto* reason = std::get_if<std::string>(&ran)) {
    outcome.failWith(*reason, CompareExitStatus::BadInput);
    return std::nullopt;
  }
  end.line = roundsEndLine(end.why, goal, end.reaches, end.done, end.elapsedSeconds);
  if (!end.line.empty()) outcome.complain(end.line);
  return std::move(std::get<InterleavedReports>(ran));
}

// When the last round finished, as its reports say; else now.
std::int64_t lastRoundInstant(const InterleavedReports& rounds) {
  std::optional<std::int64_t> latest;
  for (const auto* side : {&rounds.baseline, &rounds.candidate})
    for (const Report& report : *side)
      if (report.utcSeconds && (!latest || *report.utcSeconds > *latest))
        latest = report.utcSeconds;
  return latest ? *latest : static_cast<std::int64_t>(std::time(nullptr));
}

// The rounds as one comparison of the history, with the verdicts and every round's report.
HistoryComparison comparisonRecordOf(const CompareCommand& command, const Comparison& comparison,
                                     const InterleavedReports& rounds) {
  HistoryComparison record;
  record.utcSeconds = lastRoundInstant(rounds);
  record.rounds = command.rounds;
  if (command.files.size() == 3) record.option = command.files[2];
  std::error_code error;
  for (std::size_t index = 0; index < 2; ++index) {
    auto path = std::filesystem::absolute(command.files[index], error).lexically_normal();
    (index == 0 ? record.baselineProgram : record.candidateProgram) =
        error ? command.files[index] : path.string();
  }
  const ReportVerdicts& candidate = comparison.reports.back();
  for (const ScoreKind score : kScoreKinds) {
    const auto& figure = candidate.score(score);
    if (!figure || !figure->verdict || !figure->verdict->ratio) continue;
    record.scores[indexOf(score)] =
        ComparisonScore{*figure->verdict->ratio, verdictWordText(figure->verdict->word)};
  }
  record.baseline = rounds.baseline;
  record.candidate = rounds.candidate;
  return record;
}

// The rounds in the history as one comparison; nothing with KELDORAN_HISTORY=off.
void recordRounds(const DriftHistory& history, const CompareCommand& command,
                  const Comparison& comparison, const InterleavedReports& rounds,
                  CompareOutcome& outcome) {
  const HistoryPlace& place = std::get<HistoryPlace>(history);
  if (place.choice == HistoryChoice::Off) return;
  if (place.choice == HistoryChoice::Nowhere)
    return void(outcome.failWith(place.nowhere, CompareExitStatus::BadInput));
  auto opened = RunHistory::open(place);
  if (auto* reason = std::get_if<std::string>(&opened))
    return void(outcome.failWith(*reason, CompareExitStatus::BadInput));
  const auto recorded = std::get<RunHistory>(opened).recordComparison(
      comparisonRecordOf(command, comparison, rounds), thisHostName());
  if (const auto* reason = std::get_if<std::string>(&recorded))
    return void(outcome.failWith(*reason, CompareExitStatus::BadInput));
  outcome.complain("recorded the " + std::to_string(command.rounds) +
                   (command.rounds == 1 ? " round" : " rounds") + " in " + historyNameOf(place) +
                   " as one comparison");
}

}  // namespace

CompareOutcome runRoundsTask(const CompareCommand& given, const DriftHistory& history,
                             const ProgressLine& progress) {
  CompareOutcome outcome;
  const auto runnable = runnableCommandOf(given, outcome);
  if (!runnable) return outcome;
  RoundsEnd end;
  const auto rounds = runRounds(*runnable, progress, outcome, end);
  if (!rounds) return outcome;
  // From here on the rounds are those done: auto's, or fewer than given when time ran out.
  CompareCommand command = *runnable;
  command.rounds = static_cast<int>(rounds->baseline.size());
  const std::vector<std::string>& files = command.files;
  Comparison comparison = compareInterleaved(files[0], files[1], *rounds, command.rules);
  comparison.rounds = command.rounds;
  comparison.roundsStopped = roundsNextKey(end.why);
  comparison.roundsEndLine = end.line;
  recordRounds(history, command, comparison, *rounds, outcome);
  // The verdict's own status comes first; a history not written only when all else went well.
  const CompareExitStatus recorded = outcome.status;
  outcome.status = CompareExitStatus::Compared;
  const std::vector<NamedReport> last{{files[0], rounds->baseline.back()},
                                      {files[1], rounds->candidate.back()}};
  judgeReports(command, last, std::move(comparison), history, outcome);
  if (outcome.status == CompareExitStatus::Compared) outcome.status = recorded;
  return outcome;
}

}  // namespace keldoran
