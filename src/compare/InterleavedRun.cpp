#include "compare/InterleavedRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

#include "base/ChildProcess.h"
#include "base/StopSignal.h"
#include "report/ReportFile.h"

namespace keldoran {
namespace {

// The stop signal that ended the rounds; 0 when none did.
int stoppedBy = 0;

// While a side runs, a stop signal reaches it (it tidies its drive and ends); this program holds
// the signal and stops after that run, so its own scratch goes too.
class HeldStopSignals {
 public:
  HeldStopSignals() { holdStopSignals(true); }
  ~HeldStopSignals() { holdStopSignals(false); }
  HeldStopSignals(const HeldStopSignals&) = delete;
  HeldStopSignals& operator=(const HeldStopSignals&) = delete;
};

const char* sideName(Side side) {
  return side == Side::Baseline ? "baseline" : "candidate";
}

bool settingReplaced(const std::string& entry) {
  for (const char* name :
       {"KELDORAN_REPORT=", "KELDORAN_DISPLAY=", "KELDORAN_HISTORY=", "KELDORAN_SCREENSHOT="})
    if (entry.starts_with(name)) return true;
  return false;
}

std::string lastLineOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::string last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last.size() > 200 ? last.substr(0, 200) : last;
}

// Why what a side said could not be kept in `file` (a full folder, a file-size limit), found by
// writing there as the side did; none when a write goes through, so the side said nothing.
std::optional<std::string> lostOutputReason(const std::filesystem::path& file) {
  const int kept = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (kept < 0) return std::strerror(errno);
  struct stat before {};
  std::optional<std::string> reason;
  if (::fstat(kept, &before) != 0 || ::write(kept, "\n", 1) != 1)
    reason = std::strerror(errno);
  else if (::ftruncate(kept, before.st_size) != 0)
    reason = std::strerror(errno);
  ::close(kept);
  return reason;
}

// The end of the line for a side that failed: its last line, else why nothing of it was kept.
std::string failureSaid(const std::filesystem::path& errors) {
  const std::string said = lastLineOf(errors);
  if (!said.empty()) return ": " + said;
  const auto lost = lostOutputReason(errors);
  if (!lost) return "";
  return "; what it said was lost: " + errors.parent_path().parent_path().string() + ": " + *lost;
}

// Runs one side once; on failure, why.
std::optional<std::string> runSide(const InterleavedPlan& plan, Side side,
                                   const std::filesystem::path& report,
                                   const std::filesystem::path& errors) {
  const std::filesystem::path& program =
      side == Side::Baseline ? plan.baselineProgram : plan.candidateProgram;
  std::vector<std::string> environment;
  for (const std::string& entry : plan.environment)
    if (!settingReplaced(entry)) environment.push_back(entry);
  environment.push_back("KELDORAN_REPORT=" + report.string());
  environment.push_back("KELDORAN_DISPLAY=none");
  environment.push_back("KELDORAN_HISTORY=off");
  ChildPlan child;
  child.program = program.string();
  child.arguments = plan.arguments;
  child.environment = std::move(environment);
  child.parentDeath = ChildPlan::ParentDeath::ChildEnds;  // a side never outlives --run
  const std::string who = std::string(sideName(side)) + " " + child.program;
  // Its screen and its standard error both, since a headless side says its failure on either.
  const int said = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (said < 0) return who + ": cannot make " + errors.string() + ": " + std::strerror(errno);
  child.output = {ChildStream::Kind::Descriptor, {}, said};
  child.errors = {ChildStream::Kind::Descriptor, {}, said};
  const ChildStart started = startChild(child);
  ::close(said);
  if (started.error != 0) return who + ": cannot start: " + std::strerror(started.error);
  const auto waited = waitForChildPassingStops(started.child);
  if (const int* error = std::get_if<int>(&waited))
    return who + ": cannot wait for it: " + std::strerror(*error);
  const ChildEnd end = std::get<ChildEnd>(waited);
  if (end.signalled) return who + ": ended by signal " + std::to_string(end.code);
  if (end.code != 0) return who + ": exit status " + std::to_string(end.code) + failureSaid(errors);
  return std::nullopt;
}

// Why a side's report was not had, named by the side and its program: the scratch path it was to
// be written at is removed by the time this is said.
std::string reportRefusal(const InterleavedPlan& plan, Side side, const std::filesystem::path& file,
                          const std::string& reason) {
  const std::filesystem::path& program =
      side == Side::Baseline ? plan.baselineProgram : plan.candidateProgram;
  const std::string who = std::string(sideName(side)) + " " + program.string();
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, error)))
    return who + " wrote no report";
  return who + ": its report " + reason;
}

}  // namespace

Side firstSideOf(int round) {
  return round % 2 == 1 ? Side::Baseline : Side::Candidate;
}

std::variant<InterleavedReports, std::string> runInterleaved(const InterleavedPlan& plan,
                                                             const RoundProgress& progress) {
  HeldStopSignals held;
  stoppedBy = 0;
  InterleavedReports reports;
  AfterRun next = AfterRun::GoOn;
  for (int round = 1; round <= plan.rounds && next == AfterRun::GoOn; ++round) {
    const Side first = firstSideOf(round);
    for (const Side side : {first, first == Side::Baseline ? Side::Candidate : Side::Baseline}) {
      char stem[48];
      std::snprintf(stem, sizeof stem, "round-%03d-%s", round, sideName(side));
      const std::filesystem::path file = plan.reportDirectory / (std::string(stem) + ".json");
      const std::filesystem::path errors = plan.reportDirectory / (std::string(stem) + ".err");
      const auto failure = runSide(plan, side, file, errors);
      stoppedBy = takeStopSignal();
      if (stoppedBy != 0) return "stopped by signal " + std::to_string(stoppedBy);
      if (failure) return "round " + std::to_string(round) + ": " + *failure;
      auto read = readReportFile(file);
      if (auto* reason = std::get_if<std::string>(&read))
        return "round " + std::to_string(round) + ": " + reportRefusal(plan, side, file, *reason);
      std::error_code ignored;
      if (std::filesystem::file_size(errors, ignored) == 0)
        std::filesystem::remove(errors, ignored);
      RoundReport done{round, side, file, std::move(std::get<Report>(read))};
      (side == Side::Baseline ? reports.baseline : reports.candidate).push_back(done.report);
      if (progress && progress(done, reports) == AfterRun::Stop) next = AfterRun::Stop;
    }
  }
  return reports;
}

int heldStopSignal() {
  return stoppedBy;
}

}  // namespace keldoran
