// Sets several keldoran reports side by side: a table, or CSV with --csv.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Version.h"
#include "compare/CompareTable.h"
#include "compare/ComparedReport.h"
#include "report/VisibleText.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr int kBadReportStatus = 1;

int usage() {
  std::fprintf(stderr, "usage: keldoran-compare [--csv] REPORT.json [REPORT.json ...]\n");
  return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  bool csv = false;
  std::vector<std::string> files;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--csv") {
      csv = true;
    } else if (argument == "--version") {
      std::printf("keldoran-compare %s\n", keldoran::kProgramVersion);
      return 0;
    } else if (argument == "--help" || argument == "-h") {
      usage();
      return 0;
    } else if (argument.starts_with("--")) {
      std::fprintf(stderr, "keldoran-compare: unknown option %s\n", argv[index]);
      return usage();
    } else {
      files.emplace_back(argument);
    }
  }
  if (files.empty()) return usage();

  std::vector<keldoran::ComparedReport> reports;
  bool refused = false;
  for (const std::string& file : files) {
    std::variant<keldoran::ComparedReport, std::string> outcome;
    try {
      outcome = keldoran::readComparedReport(file);
    } catch (const std::exception& failure) {
      outcome = std::string("cannot read: ") + failure.what();  // such as memory running out
    }
    if (auto* reason = std::get_if<std::string>(&outcome)) {
      std::fprintf(stderr, "keldoran-compare: %s: %s\n", keldoran::visibleText(file).c_str(),
                   reason->c_str());
      refused = true;
    } else {
      reports.push_back(std::move(std::get<keldoran::ComparedReport>(outcome)));
    }
  }
  if (refused) return kBadReportStatus;
  const std::string text = csv ? keldoran::compareCsv(reports) : keldoran::compareTable(reports);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
