// A fleet recording into one PostgreSQL history at once: 8 writers of 500 runs each, every run its
// own transaction as a machine's run records it, against one writer recording as many alone.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "PostgresServer.h"
#include "ReportSamples.h"
#include "history/RunHistory.h"
#include "support/Figures.h"

namespace {

using namespace keldoran;
using Clock = std::chrono::steady_clock;

// Together with kRunsEach this gives 4,000 runs, which the single writer of main records alone.
constexpr int kWriters = 8;
constexpr int kRunsEach = 500;

Report runOf(int writer, int number) {
  Report report = test::fullRunReport(1000 + number, 500, 400, 900);
  // Spreads writers 100,000 seconds apart so runs below 100,000 never share a time: writer 2, run
  // 7 is 200,007 seconds past the base.
  report.utcSeconds = 1767225600 + writer * 100000 + number;
  report.dateTime = "run " + std::to_string(writer) + "-" + std::to_string(number);
  return report;
}

// One machine's runs, each recorded on its own; how many failed.
int recordRuns(const HistoryPlace& place, int writer, int count) {
  // Each writer opens its own history after the fork, so no connection is shared between
  // processes.
  auto opened = RunHistory::open(place);
  if (auto* reason = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "%s\n", reason->c_str());
    // A history that cannot be opened counts every one of the writer's runs as failed.
    return count;
  }
  int failures = 0;
  for (int number = 0; number < count; ++number) {
    // record gives a reason only on failure; each writer records under its own host, such as
    // "host3".
    if (auto reason = std::get<RunHistory>(opened).record(runOf(writer, number),
                                                          "host" + std::to_string(writer))) {
      std::fprintf(stderr, "%s\n", reason->c_str());
      ++failures;
    }
  }
  return failures;
}

// Seconds for `writers` programs of `runsEach` runs, started together; the records that failed
// (up to 255 a writer).
double recordTogether(const HistoryPlace& place, int writers, int runsEach, int& failures) {
  // The clock starts before the forks, so the processes' start-up is part of the time.
  const auto start = Clock::now();
  std::vector<pid_t> children;
  for (int writer = 0; writer < writers; ++writer) {
    const pid_t child = fork();
    // An exit status carries only eight bits, hence the clip: 300 failures report as 255; _exit
    // leaves the parent's exit handlers and static destructors unrun in the child.
    if (child == 0) _exit(std::min(recordRuns(place, writer, runsEach), 255));
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    // A fork that failed or a child that did not exit normally counts all its runs as failed.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
      failures += runsEach;
    else
      failures += WEXITSTATUS(status);
  }
  // Stops only after the last child is reaped, so the time covers the slowest writer.
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  test::PostgresServer server(test::ServerDurability::Real);
  if (!server.failure().empty()) {
    std::fprintf(stderr, "%s\n", server.failure().c_str());
    return 1;
  }
  // Two fresh databases keep the fleet's rows and the lone writer's rows apart.
  const HistoryPlace fleet{HistoryChoice::Server, {}, server.urlOf(server.freshDatabase()), {}};
  const HistoryPlace alone{HistoryChoice::Server, {}, server.urlOf(server.freshDatabase()), {}};
  int failures = 0;
  const double together = recordTogether(fleet, kWriters, kRunsEach, failures);
  int aloneFailures = 0;
  // The lone writer's failures are printed nowhere and do not affect the exit code.
  const double single = recordTogether(alone, 1, kWriters * kRunsEach, aloneFailures);
  // Reopened read-only to count the fleet's rows; if it cannot be opened the count is 0 and main
  // fails.
  auto opened = RunHistory::open(fleet, HistoryAccess::Read);
  const std::size_t rows =
      std::holds_alternative<RunHistory>(opened) ? std::get<RunHistory>(opened).runCount() : 0;
  std::printf("%d writers x %d runs: %zu rows, %d failed, %.2f s\n", kWriters, kRunsEach, rows,
              failures, together);
  perf::printFigures("fleet_perf",
                     {{"8 writers x 500 runs into one server (s; baseline: 1 writer x 4,000)",
                       together, single, 0, "s", 10}});
  // Succeeds only with exactly 4,000 rows and no fleet failures.
  return rows == static_cast<std::size_t>(kWriters * kRunsEach) && failures == 0 ? 0 : 1;
}
