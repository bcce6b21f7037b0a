#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "report/Report.h"

namespace keldoran {

// The history's layout; a newer program opens every older one.
inline constexpr int kHistorySchemaVersion = 1;
// How long a run waits for another that is recording at the same moment.
inline constexpr int kHistoryBusyTimeoutMilliseconds = 5000;

// Where the history lives: KELDORAN_HISTORY's path, none for "off", else
// $XDG_DATA_HOME/keldoran/history.db or ~/.local/share/keldoran/history.db.
std::optional<std::filesystem::path> historyPathOf(
    const std::string& setting, const std::function<const char*(const char*)>& environment);

// One recorded run as a query gives it back.
struct RecordedRun {
  std::string host;
  std::string dateTime;
  Report report;
};

struct HistoryQuery {
  std::string host;   // empty: every host
  std::string since;  // an ISO date or time; empty: from the start
  int last = 20;      // the newest this many, given oldest first
};

// The history database: opened (and made, with its folder) on demand; every failure is one line
// naming the file and the reason, never an exception.
class RunHistory {
 public:
  static std::variant<RunHistory, std::string> open(const std::filesystem::path& file);
  RunHistory(RunHistory&& other) noexcept;
  RunHistory& operator=(RunHistory&&) = delete;
  ~RunHistory();

  // Records a report under `host`; the same report text twice is recorded once. On failure why.
  std::optional<std::string> record(const Report& report, const std::string& host);
  // Records them all or none, in one transaction.
  std::optional<std::string> recordAll(std::span<const Report> reports, const std::string& host);

  std::variant<std::vector<RecordedRun>, std::string> query(const HistoryQuery& query);

  std::size_t runCount();

 private:
  RunHistory(void* connection, std::filesystem::path file);
  std::string failure(const std::string& what) const;

  void* connection_ = nullptr;  // sqlite3, kept out of this header
  std::filesystem::path file_;
};

// This machine's name, as the history's host column holds it for its own runs.
std::string thisHostName();

}  // namespace keldoran

namespace keldoran {

// Records a completed run in the history KELDORAN_HISTORY names (or the default one); on failure
// one line naming the file and the reason. "off" records nothing.
std::optional<std::string> recordInHistory(
    const Report& report, const std::string& setting,
    const std::function<const char*(const char*)>& environment);

}  // namespace keldoran
