#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "history/HistoryStore.h"

namespace keldoran {

// The history's layout; a newer program opens every older one.
inline constexpr std::int64_t kHistorySchemaVersion = 4;
// The schema before comparisons were kept: its runs are today's, so it is read as it is.
inline constexpr std::int64_t kRunsOnlySchemaVersion = 3;

// The schema version a history carries: 0 for a new history; on failure the database's reason.
std::variant<std::int64_t, std::string> storedSchemaVersion(HistoryStore& store);

// Makes the current schema's tables, bringing every run of an older one into them, and marks the
// history with the current version; in the caller's write transaction. On failure the database's
// reason.
std::optional<std::string> bringUpToDate(HistoryStore& store, std::int64_t version);

}  // namespace keldoran
