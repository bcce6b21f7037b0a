// Sets keldoran reports side by side and judges each against the baseline: a table, or CSV,
// Markdown or JSON, an SVG picture, and a gate for CI.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Version.h"
#include "base/WholeFile.h"
#include "compare/Comparison.h"
#include "compare/HistoryListing.h"
#include "compare/InterleavedComparison.h"
#include "compare/LikeWithLike.h"
#include "compare/SessionDrift.h"
#include "compare/SvgChart.h"
#include "compare/TrendChart.h"
#include "compare/VerdictFormats.h"
#include "figures/Median.h"
#include "figures/PairedVerdict.h"
#include "history/HistorySetting.h"
#include "history/RunHistory.h"
#include "report/ReportFile.h"
#include "report/UtcInstant.h"
#include "report/VisibleText.h"

namespace {

constexpr int kBadReportStatus = 1;  // also: --strict and reports that measured differently
constexpr int kUsageStatus = 2;
constexpr int kSlowerStatus = 4;  // --fail-if-slower: a chosen score is slower beyond the limit

int usage() {
  std::fprintf(stderr,
               "usage: keldoran-compare [--csv | --markdown | --json] [--svg FILE] [--threshold "
               "PCT] [--baseline FILE] [--fail-if-slower PCT [--scores cpu,video,disk,overall]] "
               "[--strict] REPORT.json [REPORT.json ...]\n"
               "       keldoran-compare --history [--host H] [--last N] [--since DATE] "
               "[--baseline FILE] [--svg FILE]\n"
               "       keldoran-compare --import [--host H] REPORT.json [REPORT.json ...]\n"
               "       keldoran-compare --run ROUNDS [--keep DIR] [FORMAT AND GATE OPTIONS] BASE "
               "CANDIDATE [-cpu | -video | -hdisk]\n");
  return kUsageStatus;
}

enum class Format { Table, Csv, Markdown, Json };

bool isFormatOption(std::string_view word) {
  return word == "--csv" || word == "--markdown" || word == "--json";
}

// What the command line asks for: a comparison of reports, the history, or an import into it.
enum class Task { Compare, History, Import, Run };

// Whether an option serves the task; an option that would do nothing is refused, not ignored.
bool serves(std::string_view option, Task task) {
  if (option == "--svg" || option == "--baseline" || option == "--threshold")
    return task != Task::Import;
  if (option == "--host") return task != Task::Compare;
  if (option == "--last" || option == "--since") return task == Task::History;
  if (option == "--keep") return task == Task::Run;
  if (option == "--drift") return task == Task::Compare;
  if (option == "--baseline") return task == Task::Compare || task == Task::History;
  return task == Task::Compare || task == Task::Run;  // the formats, --strict and the gate
}

// Why an option does not serve the task, as its refusal says it.
std::string notServedText(std::string_view option, Task task) {
  if (task == Task::History) return "not with --history";
  if (task == Task::Import) return "not with --import";
  if (task == Task::Run) return "not with --run";
  if (option == "--keep") return "only with --run";
  return serves(option, Task::Import) ? "only with --history or --import" : "only with --history";
}

// A percentage from 0 to 100 in decimal digits, such as 2 or 2.5 (not 0x10, 1e1 or inf).
std::optional<double> percentOf(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (whole.empty() || !digits(whole) || !digits(fraction) ||
      (point != std::string_view::npos && fraction.empty()))
    return std::nullopt;
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  if (value > 100) return std::nullopt;
  return value;
}

std::optional<std::vector<keldoran::ComparedScore>> scoresOf(std::string_view list) {
  std::vector<keldoran::ComparedScore> scores;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view word = list.substr(0, comma);
    bool known = false;
    for (const keldoran::ComparedScore score : keldoran::kComparedScores) {
      if (word == keldoran::scoreKey(score)) {
        scores.push_back(score);
        known = true;
      }
    }
    if (!known) return std::nullopt;
    if (comma == std::string_view::npos) return scores;
    list.remove_prefix(comma + 1);
  }
}

// One line naming what was given and why it is refused: a wrong command line.
int refuseGiven(std::string_view given, std::string_view why) {
  std::fprintf(stderr, "keldoran-compare: %s: %s\n", keldoran::visibleText(given).c_str(),
               std::string(why).c_str());
  return kUsageStatus;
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
  if (keldoran::isReportFile(path)) return "an existing report; give the picture another name";
  return std::nullopt;
}

// Whether `path` names a program this user may run.
bool isRunnable(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// Each round on standard error, with the running median of every paired ratio so far.
void showRoundProgress(const keldoran::RoundReport& done, const keldoran::InterleavedReports& so,
                       int rounds) {
  using namespace keldoran;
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
std::vector<keldoran::RecordedRun> earlierRuns() {
  using namespace keldoran;
  const auto setting = readHistorySetting(processEnvironment());
  const auto* place = std::get_if<HistoryPlace>(&setting);
  std::error_code error;
  if (place == nullptr || place->choice != HistoryChoice::File ||
      !std::filesystem::is_regular_file(place->file, error))
    return {};
  auto opened = RunHistory::open(place->file);
  if (!std::holds_alternative<RunHistory>(opened)) return {};
  auto found = std::get<RunHistory>(opened).query(HistoryQuery{thisHostName(), std::nullopt, 1000});
  if (!std::holds_alternative<std::vector<RecordedRun>>(found)) return {};
  return std::get<std::vector<RecordedRun>>(std::move(found));
}
}  // namespace

int main(int argc, char** argv) {
  using namespace keldoran;
  Format format = Format::Table;
  std::string svgPath;
  std::string baselinePath;
  VerdictRules rules;
  std::optional<double> failIfSlowerPercent;
  std::vector<ComparedScore> gatedScores(kComparedScores.begin(), kComparedScores.end());
  bool strict = false;
  bool history = false;
  bool import = false;
  std::optional<int> runRounds;
  std::optional<double> driftPercent;
  std::string keepDirectory;
  HistoryQuery query;
  std::vector<std::string> files;
  std::vector<std::string_view> options;  // each option word given, once
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    const auto valueAfter = [&]() -> std::optional<std::string_view> {
      if (index + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++index]);
    };
    const auto refuse = [&](std::string_view why) { return refuseGiven(argument, why); };
    const auto refuseValue = [&](std::string_view value, std::string_view why) {
      return refuseGiven(std::string(argument) + " " + std::string(value), why);
    };
    if (argument.starts_with("--") && argument != "--version" && argument != "--help") {
      for (const std::string_view given : options) {
        if (isFormatOption(given) && isFormatOption(argument))
          return refuse("only one of --csv, --markdown and --json");
        if (given == argument) return refuse("given twice");
      }
      options.push_back(argument);
    }
    if (argument == "--csv") {
      format = Format::Csv;
    } else if (argument == "--markdown") {
      format = Format::Markdown;
    } else if (argument == "--json") {
      format = Format::Json;
    } else if (argument == "--strict") {
      strict = true;
    } else if (argument == "--history") {
      history = true;
    } else if (argument == "--import") {
      import = true;
    } else if (argument == "--host") {
      const auto value = valueAfter();
      if (!value || value->empty()) return refuse("needs a host name");
      query.host = std::string(*value);
    } else if (argument == "--since") {
      const auto value = valueAfter();
      if (!value) return refuse("needs a date");
      query.sinceUtcSeconds = utcSecondsOf(*value);
      if (!query.sinceUtcSeconds)
        return refuseValue(*value,
                           "not a date; give YYYY-MM-DD, or YYYY-MM-DDTHH:MM[:SS] with Z or an "
                           "offset such as +01:00");
    } else if (argument == "--last") {
      const auto value = valueAfter();
      if (!value) return refuse("needs a whole number from 1 to 999999");
      const std::string digits(*value);
      if (digits.empty() || digits.size() > 6 ||
          digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) < 1)
        return refuseValue(digits, "not a whole number from 1 to 999999");
      query.last = std::stoi(digits);
    } else if (argument == "--run") {
      const auto value = valueAfter();
      if (!value) return refuse("needs a number of rounds from 1 to 1000");
      const std::string digits(*value);
      if (digits.empty() || digits.size() > 4 ||
          digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) < 1 ||
          std::stoi(digits) > 1000)
        return refuseValue(digits, "not a number of rounds from 1 to 1000");
      runRounds = std::stoi(digits);
    } else if (argument == "--keep") {
      const auto value = valueAfter();
      if (!value || value->empty()) return refuse("needs a directory");
      keepDirectory = std::string(*value);
    } else if (argument == "--svg" || argument == "--baseline") {
      const auto value = valueAfter();
      if (!value || value->empty()) return refuse("needs a file");
      if (value->starts_with("--")) return refuseValue(*value, "needs a file, not an option");
      (argument == "--svg" ? svgPath : baselinePath) = std::string(*value);
    } else if (argument == "--threshold" || argument == "--fail-if-slower") {
      const auto value = valueAfter();
      if (!value) return refuse("needs a percentage from 0 to 100");
      const auto percent = percentOf(*value);
      if (!percent) return refuseValue(*value, "not a percentage from 0 to 100, such as 2 or 2.5");
      if (argument == "--threshold")
        rules.thresholdFraction = *percent / 100.0;
      else
        failIfSlowerPercent = *percent;
    } else if (argument == "--drift") {
      const auto value = valueAfter();
      if (!value) return refuse("needs a percentage from 0 to 100");
      driftPercent = percentOf(*value);
      if (!driftPercent)
        return refuseValue(*value, "not a percentage from 0 to 100, such as 2 or 2.5");
    } else if (argument == "--scores") {
      const auto value = valueAfter();
      if (!value) return refuse("needs a list of cpu, video, disk, overall");
      const auto scores = scoresOf(*value);
      if (!scores) return refuseValue(*value, "not a list of cpu, video, disk, overall");
      gatedScores = *scores;
    } else if (argument == "--version") {
      std::printf("keldoran-compare %s\n", kProgramVersion);
      return 0;
    } else if (argument == "--help" || argument == "-h") {
      usage();
      return 0;
    } else if (argument.starts_with("--")) {
      return refuse("unknown option; keldoran-compare --help lists them");
    } else {
      files.emplace_back(argument);
    }
  }
  if (history && import) return refuseGiven("--import", "not with --history");
  if (runRounds && (history || import))
    return refuseGiven("--run", history ? "not with --history" : "not with --import");
  const Task task = runRounds ? Task::Run
                    : history ? Task::History
                    : import  ? Task::Import
                              : Task::Compare;
  for (const std::string_view option : options) {
    if (option != "--history" && option != "--import" && option != "--run" && !serves(option, task))
      return refuseGiven(option, notServedText(option, task));
  }
  if (std::find(options.begin(), options.end(), "--scores") != options.end() &&
      !failIfSlowerPercent)
    return refuseGiven("--scores", "only with --fail-if-slower, whose scores it chooses");
  if (history) {
    if (!files.empty())
      return refuseGiven(files.front(), "not with --history, whose runs are the reports");
    if (!baselinePath.empty()) files.push_back(baselinePath);
  } else {
    if (!baselinePath.empty()) files.insert(files.begin(), baselinePath);
    if (files.empty()) return usage();
  }
  if (history && query.host.empty()) query.host = thisHostName();
  std::optional<std::filesystem::path> historyPath;
  HistoryPlace place;
  if (history || import) {
    auto setting = readHistorySetting(processEnvironment());
    if (const auto* refusal = std::get_if<std::string>(&setting)) {
      std::fprintf(stderr, "keldoran-compare: %s\n", visibleText(*refusal).c_str());
      return kUsageStatus;
    }
    place = std::get<HistoryPlace>(setting);
    if (place.choice == HistoryChoice::File) historyPath = place.file;
  }
  if (!svgPath.empty()) {
    if (const auto why = pictureRefusal(svgPath, files, historyPath))
      return refuseGiven("--svg " + svgPath, *why);
  }
  std::optional<Comparison> interleaved;
  std::vector<NamedReport> reports;
  if (runRounds) {
    if (files.size() < 2 || files.size() > 3) return usage();
    for (std::size_t index = 0; index < 2; ++index)
      if (!isRunnable(files[index]))
        return refuseGiven(files[index], "not a program this user can run");
    if (files.size() == 3 && !files[2].starts_with("-"))
      return refuseGiven(files[2], "not a keldoran option such as -cpu, -video or -hdisk");
    const auto directory = reportDirectoryOf(keepDirectory);
    if (!directory)
      return refuseGiven("--keep " + keepDirectory, "cannot be made a directory for the reports");
    InterleavedPlan plan;
    plan.rounds = *runRounds;
    plan.baselineProgram = files[0];
    plan.candidateProgram = files[1];
    if (files.size() == 3) plan.arguments.push_back(files[2]);
    for (char** entry = environ; *entry != nullptr; ++entry) plan.environment.emplace_back(*entry);
    plan.reportDirectory = *directory;
    auto outcome = runInterleaved(plan, [&](const RoundReport& done, const InterleavedReports& so) {
      showRoundProgress(done, so, plan.rounds);
    });
    std::error_code ignored;
    if (keepDirectory.empty()) std::filesystem::remove_all(*directory, ignored);
    if (const int stop = heldStopSignal(); stop != 0) {
      std::signal(stop, SIG_DFL);
      std::raise(stop);
    }
    if (auto* reason = std::get_if<std::string>(&outcome)) {
      std::fprintf(stderr, "keldoran-compare: %s\n", visibleText(*reason).c_str());
      return kBadReportStatus;
    }
    const auto& rounds = std::get<InterleavedReports>(outcome);
    interleaved = compareInterleaved(files[0], files[1], rounds, rules);
    interleaved->rounds = *runRounds;
    reports = {{files[0], rounds.baseline.back()}, {files[1], rounds.candidate.back()}};
    files.clear();
  }
  std::optional<RunHistory> database;
  if (history || import) {
    if (place.choice != HistoryChoice::File) {
      std::fprintf(stderr, "keldoran-compare: %s\n",
                   place.choice == HistoryChoice::Off ? "no history: KELDORAN_HISTORY is off"
                                                      : place.nowhere.c_str());
      return kBadReportStatus;
    }
    auto opened = RunHistory::open(place.file);
    if (auto* reason = std::get_if<std::string>(&opened)) {
      std::fprintf(stderr, "keldoran-compare: %s\n", visibleText(*reason).c_str());
      return kBadReportStatus;
    }
    database.emplace(std::move(std::get<RunHistory>(opened)));
  }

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
  if (refused) return kBadReportStatus;

  if (import) {
    // The history orders and chooses runs by their instant: a report without one is not recorded.
    for (const NamedReport& named : reports) {
      if (named.report.utcSeconds) continue;
      std::fprintf(stderr,
                   "keldoran-compare: %s: field dateTime is not a date and time with its offset, "
                   "such as 2026-12-13T04:25:55+0000\n",
                   visibleText(named.name).c_str());
      refused = true;
    }
    if (refused) return kBadReportStatus;
    const std::string host = query.host.empty() ? "imported" : query.host;
    std::vector<Report> imported;
    for (const NamedReport& named : reports) imported.push_back(named.report);
    if (const auto error = database->recordAll(imported, host)) {
      std::fprintf(stderr, "keldoran-compare: %s\n", visibleText(*error).c_str());
      return kBadReportStatus;
    }
    return 0;
  }
  if (history) {
    auto found = database->query(query);
    if (auto* reason = std::get_if<std::string>(&found)) {
      std::fprintf(stderr, "keldoran-compare: %s\n", visibleText(*reason).c_str());
      return kBadReportStatus;
    }
    std::vector<NamedReport> runs;
    for (RecordedRun& run : std::get<std::vector<RecordedRun>>(found))
      runs.push_back({run.host, std::move(run.report)});
    const std::string text =
        historyListing(runs, reports.empty() ? nullptr : &reports.front(), rules);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (!svgPath.empty()) {
      const std::string picture = trendSvg(runs, reports.empty() ? nullptr : &reports.front());
      if (const auto error = writeWholeFile(svgPath, picture)) {
        std::fprintf(stderr, "keldoran-compare: %s: cannot write the picture: %s\n",
                     visibleText(svgPath).c_str(), error->c_str());
        return kBadReportStatus;
      }
    }
    return 0;
  }

  const std::vector<std::string> differences = measuredDifferences(reports);
  if (strict && !differences.empty()) {
    for (const std::string& difference : differences)
      std::fprintf(stderr, "keldoran-compare: not like with like: %s\n", difference.c_str());
    return kBadReportStatus;
  }
  Comparison comparison = interleaved ? *interleaved : compareAgainstFirst(reports, rules);
  if (!interleaved && reports.size() > 1) {
    if (driftPercent)
      judgeWithinDrift(comparison, DriftAllowance{kDriftPairsFor95, 1.0 + *driftPercent / 100.0},
                       rules);
    else
      judgeWithinDrift(comparison, reports.front().report, earlierRuns(), rules);
  }
  std::string text;
  switch (format) {
    case Format::Table:
      text = verdictTable(comparison, differences);
      break;
    case Format::Csv:
      text = verdictCsv(comparison);
      break;
    case Format::Markdown:
      text = verdictMarkdown(comparison, differences);
      break;
    case Format::Json:
      text = verdictJson(comparison, differences);
      break;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);

  int status = 0;
  if (!svgPath.empty()) {
    if (const auto error = writeWholeFile(svgPath, verdictSvg(comparison))) {
      std::fprintf(stderr, "keldoran-compare: %s: cannot write the picture: %s\n",
                   visibleText(svgPath).c_str(), error->c_str());
      status = kBadReportStatus;
    }
  }
  if (failIfSlowerPercent) {
    for (std::size_t index = 1; index < comparison.reports.size(); ++index) {
      const ReportVerdicts& report = comparison.reports[index];
      for (const ComparedScore score : gatedScores) {
        const auto& figure = report.score(score);
        if (!figure || !figure->verdict ||
            !isSurelySlowerBy(*figure->verdict, *failIfSlowerPercent / 100.0))
          continue;
        const Verdict& verdict = *figure->verdict;
        std::fprintf(stderr,
                     "keldoran-compare: %s: %s slower by more than %g%% with 95%% confidence "
                     "(ratio %.3f, 95%% interval %.3f-%.3f)\n",
                     visibleText(report.shown.name).c_str(), scoreKey(score), *failIfSlowerPercent,
                     *verdict.ratio, verdict.interval95->low, verdict.interval95->high);
        if (status == 0) status = kSlowerStatus;
      }
    }
  }
  return status;
}
