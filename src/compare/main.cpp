// Sets keldoran reports side by side and judges each against the baseline: a table, or CSV,
// Markdown or JSON, an SVG picture, and a gate for CI.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Version.h"
#include "compare/Comparison.h"
#include "compare/HistoryListing.h"
#include "compare/LikeWithLike.h"
#include "compare/SvgChart.h"
#include "compare/VerdictFormats.h"
#include "history/RunHistory.h"
#include "report/ReportFile.h"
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
               "       keldoran-compare --import [--host H] REPORT.json [REPORT.json ...]\n");
  return kUsageStatus;
}

enum class Format { Table, Csv, Markdown, Json };

// A percentage from 0 to 100, such as 2 or 2.5.
std::optional<double> percentOf(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value) || value < 0 ||
      value > 100)
    return std::nullopt;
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

std::string getenvOrNull(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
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
  HistoryQuery query;
  std::vector<std::string> files;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    const auto valueAfter = [&]() -> std::optional<std::string_view> {
      if (index + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++index]);
    };
    const auto refuse = [&](std::string_view why) {
      std::fprintf(stderr, "keldoran-compare: %s %s\n", std::string(argument).c_str(),
                   visibleText(why).c_str());
      return usage();
    };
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
    } else if (argument == "--host" || argument == "--since") {
      const auto value = valueAfter();
      if (!value || value->empty()) return refuse("needs a value");
      (argument == "--host" ? query.host : query.since) = std::string(*value);
    } else if (argument == "--last") {
      const auto value = valueAfter();
      const std::string digits = value ? std::string(*value) : "";
      if (digits.empty() || digits.size() > 6 ||
          digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) < 1)
        return refuse("needs a whole number from 1 to 999999");
      query.last = std::stoi(digits);
    } else if (argument == "--svg" || argument == "--baseline") {
      const auto value = valueAfter();
      if (!value || value->empty()) return refuse("needs a file");
      (argument == "--svg" ? svgPath : baselinePath) = std::string(*value);
    } else if (argument == "--threshold" || argument == "--fail-if-slower") {
      const auto value = valueAfter();
      const auto percent = value ? percentOf(*value) : std::nullopt;
      if (!percent) return refuse("needs a percentage from 0 to 100");
      if (argument == "--threshold")
        rules.thresholdFraction = *percent / 100.0;
      else
        failIfSlowerPercent = *percent;
    } else if (argument == "--scores") {
      const auto value = valueAfter();
      const auto scores = value ? scoresOf(*value) : std::nullopt;
      if (!scores) return refuse("needs a list of cpu, video, disk, overall");
      gatedScores = *scores;
    } else if (argument == "--version") {
      std::printf("keldoran-compare %s\n", kProgramVersion);
      return 0;
    } else if (argument == "--help" || argument == "-h") {
      usage();
      return 0;
    } else if (argument.starts_with("--")) {
      std::fprintf(stderr, "keldoran-compare: unknown option %s\n",
                   visibleText(argument).c_str());
      return usage();
    } else {
      files.emplace_back(argument);
    }
  }
  if (history && import) return usage();
  if (history) {
    if (!files.empty()) return usage();  // the history's runs are the reports
    if (!baselinePath.empty()) files.push_back(baselinePath);
  } else {
    if (!baselinePath.empty()) files.insert(files.begin(), baselinePath);
    if (files.empty()) return usage();
  }
  if (history && query.host.empty()) query.host = thisHostName();
  std::optional<RunHistory> database;
  if (history || import) {
    const auto path = historyPathOf(getenvOrNull("KELDORAN_HISTORY"), std::getenv);
    if (!path) {
      std::fprintf(stderr, "keldoran-compare: no history: KELDORAN_HISTORY is off\n");
      return kBadReportStatus;
    }
    auto opened = RunHistory::open(*path);
    if (auto* reason = std::get_if<std::string>(&opened)) {
      std::fprintf(stderr, "keldoran-compare: %s\n", visibleText(*reason).c_str());
      return kBadReportStatus;
    }
    database.emplace(std::move(std::get<RunHistory>(opened)));
  }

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
  if (refused) return kBadReportStatus;

  if (import) {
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
      std::vector<NamedReport> pictured;
      if (!reports.empty()) pictured.push_back(reports.front());
      for (const NamedReport& run : runs)
        pictured.push_back({run.report.dateTime, run.report});
      if (!writeFile(svgPath, verdictSvg(compareAgainstFirst(pictured, rules)))) {
        std::fprintf(stderr, "keldoran-compare: %s: cannot write the picture\n",
                     visibleText(svgPath).c_str());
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
  const Comparison comparison = compareAgainstFirst(reports, rules);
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
  if (!svgPath.empty() && !writeFile(svgPath, verdictSvg(comparison))) {
    std::fprintf(stderr, "keldoran-compare: %s: cannot write the picture\n",
                 visibleText(svgPath).c_str());
    status = kBadReportStatus;
  }
  if (failIfSlowerPercent) {
    for (std::size_t index = 1; index < comparison.reports.size(); ++index) {
      const ReportVerdicts& report = comparison.reports[index];
      for (const ComparedScore score : gatedScores) {
        const auto& figure = report.score(score);
        if (!figure || !figure->verdict ||
            !isSlowerBeyond(*figure->verdict, *failIfSlowerPercent / 100.0))
          continue;
        const Verdict& verdict = *figure->verdict;
        std::string interval = "no interval with one run";
        if (verdict.interval95) {
          char bounds[96];
          std::snprintf(bounds, sizeof bounds, "95%% interval %.3f-%.3f", verdict.interval95->low,
                        verdict.interval95->high);
          interval = bounds;
        }
        std::fprintf(stderr, "keldoran-compare: %s: %s slower by %.1f%% (ratio %.3f, %s), more than %g%%\n",
                     report.shown.name.c_str(), scoreKey(score), (1.0 - *verdict.ratio) * 100.0,
                     *verdict.ratio, interval.c_str(), *failIfSlowerPercent);
        if (status == 0) status = kSlowerStatus;
      }
    }
  }
  return status;
}
