#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;

namespace keldoran {

// The history's layout; a newer program opens every older one.
inline constexpr std::int64_t kHistorySchemaVersion = 4;

// The schema version a history carries: 0 for a new file; on failure SQLite's reason.
std::variant<std::int64_t, std::string> storedSchemaVersion(sqlite3* db);

// Makes the current schema's tables, bringing every run of an older one into them, and marks the
// file with the current version; in the caller's write transaction. On failure SQLite's reason.
std::optional<std::string> bringUpToDate(sqlite3* db, std::int64_t version);

}  // namespace keldoran
