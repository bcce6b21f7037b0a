#pragma once

#include <string_view>

namespace keldoran {

// Whether KELDORAN_HISTORY's value can name the history: "off", empty for the default file, or a
// file's path. A directory cannot, nor a path written as one ("runs/", "runs/."), which would be
// made as a folder before the database found it could not be a file.
bool isHistorySetting(std::string_view value);

}  // namespace keldoran
