#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/Environment.h"
#include "history/HistoryPlace.h"

namespace keldoran {

inline constexpr std::string_view kHistoryVariable = "KELDORAN_HISTORY";
inline constexpr std::string_view kHistoryAccepted =
    "the path of a SQLite file (not a directory), a postgresql:// URL, or off";

// Whether KELDORAN_HISTORY's value can name the history: "off", empty for the default file, a
// PostgreSQL server's URL, or a file's path. A directory cannot, nor a path written as one
// ("runs/", "runs/."), which would be made as a folder before the database found it could not be a
// file, nor a URL of another scheme ("postgresq://", "mysql://").
bool isHistorySetting(std::string_view value);

// KELDORAN_HISTORY read from the environment, for the program and keldoran-compare alike: where
// the history lives (see historyPlaceOf), or the one line refusing a value that cannot name it.
std::variant<HistoryPlace, std::string> readHistorySetting(const EnvironmentLookup& environment);

}  // namespace keldoran
