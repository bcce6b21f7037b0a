// Sets keldoran reports side by side and judges each against the baseline: a table, or CSV,
// Markdown or JSON, an SVG picture, and a gate for CI.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Environment.h"
#include "base/WholeFile.h"
#include "compare/CompareCommand.h"
#include "compare/HistoryListing.h"
#include "compare/HistoryListingFormats.h"
#include "compare/InterleavedComparison.h"
#include "compare/LikeWithLike.h"
#include "compare/SessionDrift.h"
#include "compare/SlowdownGate.h"
#include "compare/SvgChart.h"
#include "compare/TrendChart.h"
#include "compare/VerdictFormats.h"
#include "figures/Median.h"
#include "figures/PairedVerdict.h"
#include "history/HistorySetting.h"
#include "history/RunHistory.h"
#include "report/ReportFile.h"
#include "report/VisibleText.h"

namespace keldoran {
namespace {

// One line on standard error, its text made visible; the status it ends with.
int complain(const std::string& line, int status = kBadReportStatus) {
  std::fprintf(stderr, "keldoran-compare: %s\n", visibleText(line).c_str());
  return status;
}

// Whether two names are one file: the same file when both exist, else the same path.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  const auto canonicalA = std::filesystem::weakly_canonical(a, error);
  if (error) return false;
  const auto canonicalB = std::filesystem::weakly_canonical(b, error);
  return !error && canonicalA == canonicalB;
}

// Why the picture may not be written at `path`, which must never take a report's place; none when
// it may.
std::optional<std::string> pictureRefusal(const std::string& path,
                                          const std::vector<std::string>& reports,
                                          const std::optional<std::filesystem::path>& history) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return "a directory, not a file";
  for (const std::string& report : reports)
    if (sameFile(path, report)) return "a report this command reads; give the picture another name";
  if (history && sameFile(path, *history))
    return "the history this command reads; give the picture another name";
  if (isReportFile(path)) return "an existing report; give the picture another name";
  return std::nullopt;
}

// Whether `path` names a program this user may run.
bool isRunnable(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// Each round on standard error, with the running median of every paired ratio so far.
void showRoundProgress(const RoundReport& done, const InterleavedReports& so, int rounds) {
  if (so.baseline.size() != so.candidate.size()) return;
  std::string line = "keldoran-compare: round " + std::to_string(done.round) + " of " +
                     std::to_string(rounds) + ":";
  for (const ComparedScore score : kComparedScores) {
    const auto ratios =
        pairedRatiosOf(roundValuesOf(so.baseline, score), roundValuesOf(so.candidate, score));
    if (ratios.empty()) continue;
    char figure[64];
    std::snprintf(figure, sizeof figure, " %s %.3f", scoreLabel(score), medianOf(ratios));
    line += figure;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Where the rounds' reports go: --keep's directory, else a new one that is removed afterwards.
std::optional<std::filesystem::path> reportDirectoryOf(const std::string& keep) {
  std::error_code error;
  if (!keep.empty()) {
    std::filesystem::create_directories(keep, error);
    if (!std::filesystem::is_directory(keep, error)) return std::nullopt;
    return std::filesystem::path(keep);
  }
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / "keldoran-compare-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return std::filesystem::path(pattern);
}

// The earlier runs of this machine, for its drift between sessions; none when there is no history.
std::vector<RecordedRun> earlierRuns() {
  const auto setting = readHistorySetting(processEnvironment());
  const auto* place = std::get_if<HistoryPlace>(&setting);
  std::error_code error;
  if (place == nullptr || place->choice != HistoryChoice::File ||
      !std::filesystem::is_regular_file(place->file, error))
    return {};
  auto opened = RunHistory::open(place->file, HistoryAccess::Read);
  if (!std::holds_alternative<RunHistory>(opened)) return {};
  auto found = std::get<RunHistory>(opened).query(HistoryQuery{thisHostName(), std::nullopt, 1000});
  if (!std::holds_alternative<std::vector<RecordedRun>>(found)) return {};
  return std::get<std::vector<RecordedRun>>(std::move(found));
}

// Every report the command names, or none when one cannot be read (each said in one line).
std::optional<std::vector<NamedReport>> readReports(const std::vector<std::string>& files) {
  std::vector<NamedReport> reports;
  bool refused = false;
  for (const std::string& file : files) {
    std::variant<Report, std::string> outcome;
    try {
      outcome = readReportFile(file);
    } catch (const std::exception& failure) {
      outcome = std::string("cannot read: ") + failure.what();  // such as memory running out
    }
    if (auto* reason = std::get_if<std::string>(&outcome)) {
      std::fprintf(stderr, "keldoran-compare: %s: %s\n", visibleText(file).c_str(),
                   reason->c_str());
      refused = true;
    } else {
      reports.push_back({file, std::move(std::get<Report>(outcome))});
    }
  }
  if (refused) return std::nullopt;
  return reports;
}

int writePicture(const std::string& path, const std::string& picture) {
  if (const auto error = writeWholeFile(path, picture))
    return complain(path + ": cannot write the picture: " + *error);
  return 0;
}

// The rounds of --run done: their comparison, the last round's reports that stand for each side,
// and every round's.
struct RoundsDone {
  Comparison comparison;
  std::vector<NamedReport> lastReports;
  InterleavedReports rounds;
};

// The rounds of --run: both programs in turn, compared by their paired rounds. A stop signal that
// cut the rounds short ends the program by it.
std::variant<RoundsDone, int> runRounds(const CompareCommand& command) {
  const std::vector<std::string>& files = command.files;
  for (std::size_t index = 0; index < 2; ++index)
    if (!isRunnable(files[index]))
      return complain(files[index] + ": not a program this user can run", kUsageStatus);
  if (files.size() == 3 && !files[2].starts_with("-"))
    return complain(files[2] + ": not a keldoran option such as -cpu, -video or -hdisk",
                    kUsageStatus);
  const auto directory = reportDirectoryOf(command.keepDirectory);
  if (!directory)
    return complain(
        "--keep " + command.keepDirectory + ": cannot be made a directory for the reports",
        kUsageStatus);
  InterleavedPlan plan;
  plan.rounds = command.rounds;
  plan.baselineProgram = files[0];
  plan.candidateProgram = files[1];
  if (files.size() == 3) plan.arguments.push_back(files[2]);
  plan.environment = processEnvironmentEntries();
  plan.reportDirectory = *directory;
  auto outcome = runInterleaved(plan, [&](const RoundReport& done, const InterleavedReports& so) {
    showRoundProgress(done, so, plan.rounds);
  });
  std::error_code ignored;
  if (command.keepDirectory.empty()) std::filesystem::remove_all(*directory, ignored);
  if (const int stop = heldStopSignal(); stop != 0) {
    std::signal(stop, SIG_DFL);
    std::raise(stop);
  }
  if (auto* reason = std::get_if<std::string>(&outcome)) return complain(*reason);
  auto& rounds = std::get<InterleavedReports>(outcome);
  Comparison comparison = compareInterleaved(files[0], files[1], rounds, command.rules);
  comparison.rounds = command.rounds;
  std::vector<NamedReport> last{{files[0], rounds.baseline.back()},
                                {files[1], rounds.candidate.back()}};
  return RoundsDone{std::move(comparison), std::move(last), std::move(rounds)};
}

// The rounds in the history as one comparison, with its verdicts and every round's report of each
// side as its runs; nothing with KELDORAN_HISTORY=off.
int recordRounds(const HistoryPlace& place, const CompareCommand& command, const RoundsDone& done) {
  if (place.choice == HistoryChoice::Off) return 0;
  if (place.choice == HistoryChoice::Nowhere) return complain(place.nowhere);
  HistoryComparison record;
  // When the last round finished, as its reports say; else now.
  record.utcSeconds = static_cast<std::int64_t>(std::time(nullptr));
  std::optional<std::int64_t> latest;
  for (const auto* side : {&done.rounds.baseline, &done.rounds.candidate})
    for (const Report& report : *side)
      if (report.utcSeconds && (!latest || *report.utcSeconds > *latest))
        latest = report.utcSeconds;
  if (latest) record.utcSeconds = *latest;
  record.rounds = command.rounds;
  if (command.files.size() == 3) record.option = command.files[2];
  std::error_code error;
  for (std::size_t index = 0; index < 2; ++index) {
    auto path = std::filesystem::absolute(command.files[index], error).lexically_normal();
    (index == 0 ? record.baselineProgram : record.candidateProgram) =
        error ? command.files[index] : path.string();
  }
  const ReportVerdicts& candidate = done.comparison.reports.back();
  for (const ComparedScore score : kComparedScores) {
    const auto& figure = candidate.score(score);
    if (!figure || !figure->verdict || !figure->verdict->ratio) continue;
    record.scores[static_cast<std::size_t>(score)] =
        ComparisonScore{*figure->verdict->ratio, verdictWordText(figure->verdict->word)};
  }
  record.baseline = done.rounds.baseline;
  record.candidate = done.rounds.candidate;
  auto opened = RunHistory::open(place.file);
  if (auto* reason = std::get_if<std::string>(&opened)) return complain(*reason);
  const auto recorded = std::get<RunHistory>(opened).recordComparison(record, thisHostName());
  if (const auto* reason = std::get_if<std::string>(&recorded)) return complain(*reason);
  std::fprintf(stderr, "keldoran-compare: recorded the %d round%s in %s as one comparison\n",
               command.rounds, command.rounds == 1 ? "" : "s",
               visibleText(place.file.string()).c_str());
  return 0;
}

// The history orders and chooses runs by their instant: a report without one is not recorded.
int importReports(RunHistory& history, const HistoryPlace& place, const CompareCommand& command,
                  const std::vector<NamedReport>& reports) {
  bool refused = false;
  for (const NamedReport& named : reports) {
    if (named.report.utcSeconds) continue;
    complain(named.name +
             ": field dateTime is not a date and time with its offset, such as "
             "2026-12-13T04:25:55+0000");
    refused = true;
  }
  if (refused) return kBadReportStatus;
  std::vector<Report> imported;
  for (const NamedReport& named : reports) imported.push_back(named.report);
  const auto recorded = history.recordAll(imported, command.query.host);
  if (const auto* error = std::get_if<std::string>(&recorded)) return complain(*error);
  const RecordCounts counts = std::get<RecordCounts>(recorded);
  std::printf("keldoran-compare: recorded %zu report%s in %s", counts.recorded,
              counts.recorded == 1 ? "" : "s", visibleText(place.file.string()).c_str());
  if (counts.alreadyThere > 0)
    std::printf("; %zu %s already there", counts.alreadyThere,
                counts.alreadyThere == 1 ? "was" : "were");
  std::printf("\n");
  return 0;
}

// The newest `last` of the runs and comparisons together, each list oldest first; a run without an
// instant counts as the oldest.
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

int listHistory(RunHistory& history, const HistoryPlace& place, const CompareCommand& command,
                const std::vector<NamedReport>& reports) {
  auto found = history.query(command.query);
  if (auto* reason = std::get_if<std::string>(&found)) return complain(*reason);
  auto compared = history.comparisons(command.query);
  if (auto* reason = std::get_if<std::string>(&compared)) return complain(*reason);
  auto& recorded = std::get<std::vector<RecordedRun>>(found);
  auto& comparisons = std::get<std::vector<HistoryComparison>>(compared);
  keepNewest(recorded, comparisons, static_cast<std::size_t>(command.query.last));
  std::vector<NamedReport> runs;
  for (RecordedRun& run : recorded) runs.push_back({run.host, std::move(run.report)});
  const NamedReport* baseline = reports.empty() ? nullptr : &reports.front();
  const HistoryListing listing =
      historyListingOf({command.query.host, place.file.string(), history.fileFound()}, runs,
                       baseline, command.rules, comparisons);
  std::string text;
  switch (command.format) {
    case CompareFormat::Table:
      text = listingTable(listing);
      break;
    case CompareFormat::Csv:
      text = listingCsv(listing);
      break;
    case CompareFormat::Markdown:
      text = listingMarkdown(listing);
      break;
    case CompareFormat::Json:
      text = listingJson(listing);
      break;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  if (command.svgPath.empty()) return 0;
  return writePicture(command.svgPath, trendSvg(runs, baseline));
}

std::string verdictText(CompareFormat format, const Comparison& comparison,
                        const std::vector<std::string>& differences) {
  switch (format) {
    case CompareFormat::Table:
      return verdictTable(comparison, differences);
    case CompareFormat::Csv:
      return verdictCsv(comparison);
    case CompareFormat::Markdown:
      return verdictMarkdown(comparison, differences);
    case CompareFormat::Json:
      return verdictJson(comparison, differences);
  }
  return {};
}

// The reports judged against the first, or the rounds' own comparison; reports made apart are
// judged within this machine's drift.
// --strict: the lines refusing a verdict from reports that measured differently or carry warnings
// (each report's, or each side's over its rounds), and the status; none when nothing stands
// against.
std::optional<int> strictRefusal(const Comparison& comparison,
                                 const std::vector<std::string>& differences) {
  for (const std::string& difference : differences)
    std::fprintf(stderr, "keldoran-compare: not like with like: %s\n", difference.c_str());
  bool warned = false;
  for (const ReportVerdicts& report : comparison.reports) {
    for (const std::string& warning : report.shown.warnings) {
      std::fprintf(stderr, "keldoran-compare: %s warned: %s\n", report.shown.name.c_str(),
                   warning.c_str());
      warned = true;
    }
  }
  if (warned) std::fprintf(stderr, "keldoran-compare: --strict: no verdict from warned reports\n");
  if (!differences.empty()) return kBadReportStatus;
  if (warned) return kWarnedStatus;
  return std::nullopt;
}

int compareReports(const CompareCommand& command, const std::vector<NamedReport>& reports,
                   std::optional<Comparison> interleaved) {
  const std::vector<std::string> differences = measuredDifferences(reports);
  Comparison comparison =
      interleaved ? std::move(*interleaved) : compareAgainstFirst(reports, command.rules);
  if (command.strict) {
    if (const auto refused = strictRefusal(comparison, differences)) return *refused;
  }
  if (!interleaved && reports.size() > 1) {
    if (command.driftPercent)
      judgeWithinDrift(comparison,
                       DriftAllowance{kDriftPairsFor95, 1.0 + *command.driftPercent / 100.0},
                       command.rules);
    else
      judgeWithinDrift(comparison, reports.front().report, earlierRuns(), command.rules);
  }
  const std::string text = verdictText(command.format, comparison, differences);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  int status = 0;
  if (!command.svgPath.empty()) status = writePicture(command.svgPath, verdictSvg(comparison));
  if (command.failIfSlowerPercent) {
    const GateOutcome gate =
        gateOnSlowdowns(comparison, *command.failIfSlowerPercent, command.gatedScores);
    for (const std::string& line : gate.lines)
      std::fprintf(stderr, "keldoran-compare: %s\n", line.c_str());
    if (status == 0) status = gate.status;
  }
  return status;
}

// The history the command reads, imports into or records the rounds in, read as the program
// reads it.
std::variant<HistoryPlace, int> historyPlaceFor(const CompareCommand& command) {
  if (command.task == CompareTask::Compare) return HistoryPlace{};
  auto setting = readHistorySetting(processEnvironment());
  if (const auto* refusal = std::get_if<std::string>(&setting))
    return complain(*refusal, kUsageStatus);
  return std::get<HistoryPlace>(setting);
}

int run(const CompareCommand& command) {
  const auto placed = historyPlaceFor(command);
  if (const int* status = std::get_if<int>(&placed)) return *status;
  const HistoryPlace& place = std::get<HistoryPlace>(placed);
  std::optional<std::filesystem::path> historyPath;
  if (place.choice == HistoryChoice::File) historyPath = place.file;
  if (!command.svgPath.empty()) {
    if (const auto why = pictureRefusal(command.svgPath, command.files, historyPath))
      return complain("--svg " + command.svgPath + ": " + *why, kUsageStatus);
  }
  if (command.task == CompareTask::Run) {
    auto rounds = runRounds(command);
    if (const int* status = std::get_if<int>(&rounds)) return *status;
    RoundsDone& done = std::get<RoundsDone>(rounds);
    const int recorded = recordRounds(place, command, done);
    const int status = compareReports(command, done.lastReports, std::move(done.comparison));
    return status != 0 ? status : recorded;
  }
  if (command.task != CompareTask::Compare && place.choice != HistoryChoice::File)
    return complain(place.choice == HistoryChoice::Off ? "no history: KELDORAN_HISTORY is off"
                                                       : place.nowhere);
  const auto reports = readReports(command.files);
  if (!reports) return kBadReportStatus;
  // Reading never makes the history; an import that refused its reports has not made it either.
  std::optional<RunHistory> history;
  if (command.task != CompareTask::Compare) {
    auto opened =
        RunHistory::open(place.file, command.task == CompareTask::History ? HistoryAccess::Read
                                                                          : HistoryAccess::Record);
    if (auto* reason = std::get_if<std::string>(&opened)) return complain(*reason);
    history.emplace(std::move(std::get<RunHistory>(opened)));
  }
  if (command.task == CompareTask::Import) return importReports(*history, place, command, *reports);
  if (command.task == CompareTask::History) return listHistory(*history, place, command, *reports);
  return compareReports(command, *reports, std::nullopt);
}

}  // namespace
}  // namespace keldoran

int main(int argc, char** argv) {
  // A write over the file size limit (`ulimit -f`) then fails as a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  const auto parsed = keldoran::parseCompareCommand(argc, argv);
  if (const auto* end = std::get_if<keldoran::CommandEnd>(&parsed)) return end->status;
  // The settings it reads and hands to the runs of --run, checked as the program checks them.
  for (const std::string& warning :
       keldoran::unknownSettingWarnings(keldoran::processEnvironmentEntries()))
    keldoran::complain(warning, 0);
  return keldoran::run(std::get<keldoran::CompareCommand>(parsed));
}
