// A history of 100,000 runs, in a SQLite file and on a PostgreSQL server on this machine: recording
// one more and listing the last 20 stay quick, the file small.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "PostgresServer.h"
#include "ReportSamples.h"
#include "ScratchDirectory.h"
#include "history/RunHistory.h"
#include "support/Figures.h"

namespace {

namespace fs = std::filesystem;
using namespace keldoran;
using Clock = std::chrono::steady_clock;

constexpr int kRecordedRuns = 100000;

// A state of the machine as a real run reads it: its own time, load and free memory.
MachineState machineAt(std::time_t instant, int number) {
  MachineState state;
  std::tm utc{};
  gmtime_r(&instant, &utc);
  char dateTime[32];
  std::strftime(dateTime, sizeof dateTime, "%Y-%m-%dT%H:%M:%SZ", &utc);
  state.dateTimeUtc = dateTime;
  state.loadAverage1Minute = 0.01 * (number % 397);
  state.loadAverage5Minutes = 0.01 * (number % 211);
  state.loadAverage15Minutes = 0.01 * (number % 101);
  state.currentFrequencyKilohertz = 2000000 + number % 1500000;
  state.maximumFrequencyKilohertz = 3500000;
  state.frequencyGovernor = "schedutil";
  state.boostEnabled = true;
  state.memoryTotalKibibytes = 4026532;
  state.memoryAvailableKibibytes = 3021544 - number % 700000;
  state.underHypervisor = true;
  state.onBattery = false;
  return state;
}

// Five runs a report whose values spread as a real machine's do, so each verdict's interval
// does its full work; one report every ten minutes from 2025 on, each with the machine's state
// at its start and end, its own warnings and its intervals, as the program records them.
Report runNumber(int number) {
  Report report = test::fullRunReport(1000000 + number, 500000 + number % 997,
                                      400000 + number % 991, 900000 + number % 983);
  report.runs = 5;
  const auto spread = [&](Statistics& statistics, double score, int salt) {
    std::vector<double> values;
    for (int run = 0; run < 5; ++run)
      values.push_back(score * (1.0 + 0.004 * ((number * 7 + salt * 3 + run * 5) % 11 - 5)));
    statistics = statisticsOf(values);
  };
  for (const Workload workload : kWorkloads) {
    auto& test = report.test(workload);
    spread(test->statistics, test->score, static_cast<int>(indexOf(workload)));
    test->score = test->statistics.median;
  }
  spread(*report.overallStatistics, *report.overall, 9);
  report.overall = report.overallStatistics->median;
  const std::time_t instant = 1735689600 + static_cast<std::time_t>(number) * 600;
  std::tm utc{};
  gmtime_r(&instant, &utc);
  char dateTime[64];
  std::strftime(dateTime, sizeof dateTime, "%Y-%m-%dT%H:%M:%S+0000", &utc);
  report.dateTime = dateTime;
  report.utcSeconds = instant;
  report.machineAtStart = machineAt(instant - 40, number);
  report.machineAtEnd = machineAt(instant, number + 13);
  report.overallInterval->median = *report.overall;
  report.overallInterval->lower = *report.overall * 0.99;
  report.overallInterval->upper = *report.overall * 1.004;
  report.warnings = {"Machine busy: load " + std::to_string(number % 7) +
                     ".5 on 2 cores at the end"};
  report.targetMet = number % 3 != 0;
  return report;
}

// The fastest of a few tries: on a busy machine other work only ever slows a try down.
template <typename Work>
double fastestMilliseconds(Work work) {
  double fastest = 1e300;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto start = Clock::now();
    work(attempt);
    fastest =
        std::min(fastest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return fastest;
}

double recordOneMore(const HistoryPlace& place, int first) {
  return fastestMilliseconds([&](int attempt) {
    if (const auto error = recordInHistory(runNumber(first + attempt), place))
      std::fprintf(stderr, "%s\n", error->c_str());
  });
}

double listLastTwenty(const HistoryPlace& place, const char* host) {
  const std::string setting =
      place.choice == HistoryChoice::Server ? place.server : place.file.string();
  const std::string command = "KELDORAN_HISTORY='" + setting +
                              "' '" KELDORAN_COMPARE_BINARY "' --history --host " + host +
                              " --last 20 >/dev/null";
  bool failed = false;
  const double fastest = fastestMilliseconds([&](int) {
    if (std::system(command.c_str()) != 0) failed = true;
  });
  if (failed) std::fprintf(stderr, "listing %s failed\n", setting.c_str());
  return failed ? 0 : fastest;  // a listing that failed measured nothing
}

// Records the reports in batches as an import does; false, said, when one fails.
bool recordAllOf(RunHistory& history, const std::vector<Report>& reports, const char* host) {
  const auto outcome = history.recordAll(reports, host);
  if (const auto* error = std::get_if<std::string>(&outcome)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return false;
  }
  return true;
}

// A history of 20 runs and one of 100,000, with a machine that recorded its few runs long before
// the others filled it.
bool fill(const HistoryPlace& small, const HistoryPlace& large) {
  auto openedSmall = RunHistory::open(small);
  auto openedLarge = RunHistory::open(large);
  for (const auto* opened : {&openedSmall, &openedLarge}) {
    if (const auto* error = std::get_if<std::string>(opened)) {
      std::fprintf(stderr, "%s\n", error->c_str());
      return false;
    }
  }
  std::vector<Report> few;
  for (int number = 0; number < 20; ++number) few.push_back(runNumber(number));
  if (!recordAllOf(std::get<RunHistory>(openedSmall), few, "perf")) return false;
  RunHistory& history = std::get<RunHistory>(openedLarge);
  std::vector<Report> batch;
  for (int number = 0; number < kRecordedRuns; ++number) {
    batch.push_back(runNumber(number));
    if (batch.size() == 5000 || number + 1 == kRecordedRuns) {
      if (!recordAllOf(history, batch, "perf")) return false;
      batch.clear();
    }
  }
  std::vector<Report> rare;
  for (int number = 0; number < 20; ++number) rare.push_back(runNumber(number - kRecordedRuns));
  if (!recordAllOf(history, rare, "rare")) return false;
  std::printf("recorded %zu runs sharing %zu setups in %s\n", history.runCount(),
              history.setupCount(), history.name().c_str());
  return true;
}

// Recording one more and listing the last 20, of 100,000 against of 20.
std::vector<perf::Figure> speedFigures(const HistoryPlace& small, const HistoryPlace& large,
                                       const std::string& store) {
  const double recordSmall = recordOneMore(small, kRecordedRuns);
  const double recordLarge = recordOneMore(large, kRecordedRuns);
  const double listSmall = listLastTwenty(small, "perf");
  const double listLarge = listLastTwenty(large, "perf");
  const double listRare = listLastTwenty(large, "rare");
  return {{store + "record one run into 100,000 (ms; baseline: into 20)", recordLarge, recordSmall,
           0, "ms", 100},
          {store + "--history --last 20 of 100,000 (ms; baseline: of 20)", listLarge, listSmall, 0,
           "ms", 100},
          {store + "--history of a host's 20 among 100,000 (ms; baseline: of 20)", listRare,
           listSmall, 0, "ms", 100}};
}

}  // namespace

int main() {
  test::ScratchDirectory scratch;
  const HistoryPlace small{HistoryChoice::File, scratch.path() / "small.db", {}, {}};
  const HistoryPlace large{HistoryChoice::File, scratch.path() / "large.db", {}, {}};
  if (!fill(small, large)) return 1;
  std::vector<perf::Figure> figures = speedFigures(small, large, "");
  const double megabytes = static_cast<double>(fs::file_size(large.file)) / 1e6;
  const double smallMegabytes = static_cast<double>(fs::file_size(small.file)) / 1e6;
  figures.push_back(
      {"history of 100,000 runs (MB; baseline: of 25)", megabytes, smallMegabytes, 0, "MB", 200});

  test::PostgresServer server(test::ServerDurability::Real);
  if (!server.failure().empty()) {
    std::fprintf(stderr, "%s\n", server.failure().c_str());
    return 1;
  }
  const HistoryPlace smallServer{
      HistoryChoice::Server, {}, server.urlOf(server.freshDatabase()), {}};
  const HistoryPlace largeServer{
      HistoryChoice::Server, {}, server.urlOf(server.freshDatabase()), {}};
  if (!fill(smallServer, largeServer)) return 1;
  for (perf::Figure& figure : speedFigures(smallServer, largeServer, "PostgreSQL: "))
    figures.push_back(std::move(figure));
  perf::printFigures("history_perf", figures);
  return 0;
}
