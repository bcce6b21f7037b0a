#pragma once

#include <string>
#include <variant>
#include <vector>

#include "history/HistoryPlace.h"
#include "history/RunHistory.h"

namespace keldoran {

// The most runs of this machine the drift between sessions is learned from.
inline constexpr int kDriftRunsRead = 1000;

// This machine's earlier runs in the history, for its drift between sessions: none when the
// history is off, not made yet or no regular file; why, when it is there but cannot be read.
std::variant<std::vector<RecordedRun>, std::string> earlierRunsIn(const HistoryPlace& place,
                                                                 const std::string& host);

}  // namespace keldoran
