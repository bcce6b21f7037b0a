// A history of 100,000 runs: recording one more and listing the last 20 stay quick, the file small.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "ReportSamples.h"
#include "ScratchDirectory.h"
#include "history/RunHistory.h"
#include "support/Figures.h"

namespace {

namespace fs = std::filesystem;
using namespace keldoran;
using Clock = std::chrono::steady_clock;

constexpr int kRecordedRuns = 100000;

Report runNumber(int number) {
  Report report = test::fullRunReport(1000000 + number, 500000 + number % 997,
                                         400000 + number % 991, 900000 + number % 983);
  char dateTime[64];
  std::snprintf(dateTime, sizeof dateTime, "2026-%02d-%02dT%02d:%02d:%02d+0000", 1 + number % 12,
                1 + number % 28, number / 3600 % 24, number / 60 % 60, number % 60);
  report.dateTime = std::string(dateTime) + "." + std::to_string(number);
  return report;
}

// The fastest of a few tries: on a busy machine other work only ever slows a try down.
template <typename Work>
double fastestMilliseconds(Work work) {
  double fastest = 1e300;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto start = Clock::now();
    work(attempt);
    fastest = std::min(
        fastest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return fastest;
}

double recordOneMore(const fs::path& file, int first) {
  return fastestMilliseconds([&](int attempt) {
    if (const auto error = recordInHistory(runNumber(first + attempt), file.string(),
                                           [](const char*) -> const char* { return nullptr; }))
      std::fprintf(stderr, "%s\n", error->c_str());
  });
}

double listLastTwenty(const fs::path& file) {
  const std::string command = "KELDORAN_HISTORY='" + file.string() +
                              "' '" KELDORAN_COMPARE_BINARY "' --history --host perf --last 20 "
                              ">/dev/null";
  return fastestMilliseconds([&](int) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "listing failed\n");
  });
}

}  // namespace

int main() {
  test::ScratchDirectory scratch;
  const fs::path small = scratch.path() / "small.db";
  const fs::path large = scratch.path() / "large.db";
  {
    auto opened = RunHistory::open(small);
    std::vector<Report> few;
    for (int number = 0; number < 20; ++number) few.push_back(runNumber(number));
    std::get<RunHistory>(opened).recordAll(few, "perf");
  }
  {
    auto opened = RunHistory::open(large);
    RunHistory& history = std::get<RunHistory>(opened);
    std::vector<Report> batch;
    for (int number = 0; number < kRecordedRuns; ++number) {
      batch.push_back(runNumber(number));
      if (batch.size() == 5000 || number + 1 == kRecordedRuns) {
        if (const auto error = history.recordAll(batch, "perf")) {
          std::fprintf(stderr, "%s\n", error->c_str());
          return 1;
        }
        batch.clear();
      }
    }
    std::printf("recorded %zu runs\n", history.runCount());
  }
  const double recordSmall = recordOneMore(small, kRecordedRuns);
  const double recordLarge = recordOneMore(large, kRecordedRuns);
  const double listSmall = listLastTwenty(small);
  const double listLarge = listLastTwenty(large);
  const double megabytes = static_cast<double>(fs::file_size(large)) / 1e6;
  const double smallMegabytes = static_cast<double>(fs::file_size(small)) / 1e6;
  perf::printFigures(
      "history_perf",
      {{"record one run into 100,000 (ms; baseline: into 20)", recordLarge, recordSmall, 0, "ms",
        100},
       {"--history --last 20 of 100,000 (ms; baseline: of 20)", listLarge, listSmall, 0, "ms",
        100},
       {"history of 100,000 runs (MB; baseline: of 25)", megabytes, smallMegabytes, 0, "MB",
        200}});
  return 0;
}
