/*
 * Reads this host's earlier recorded runs, up to kDriftRunsRead of them. It returns an empty list,
 * not an error, when the history is off, has no place, or names a file that is not a regular file.
 */
#include "compare/EarlierRuns.h"

#include <filesystem>

namespace keldoran {

std::variant<std::vector<RecordedRun>, std::string> earlierRunsIn(const HistoryPlace& place,
                                                                 const std::string& host) {
  std::error_code error;
  // With an error_code, is_regular_file does not throw; a path it cannot inspect counts as no
  // file.
  const bool noFile =
      place.choice == HistoryChoice::File && !std::filesystem::is_regular_file(place.file, error);
  if (noFile || place.choice == HistoryChoice::Off || place.choice == HistoryChoice::Nowhere)
    return std::vector<RecordedRun>{};
  auto opened = RunHistory::open(place, HistoryAccess::Read);
  if (auto* reason = std::get_if<std::string>(&opened)) return std::move(*reason);
  return std::get<RunHistory>(opened).query(HistoryQuery{host, std::nullopt, kDriftRunsRead});
}

}  // namespace keldoran
