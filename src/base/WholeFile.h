#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace keldoran {

// Puts `bytes` at `path` as a whole. A regular file or a new path is written beside and renamed
// into place, so a reader never sees half of it; a symbolic link is followed to its target; a
// device or FIFO is written directly and stays what it is. The reason when it fails, else none.
std::optional<std::string> writeWholeFile(const std::filesystem::path& path,
                                          std::string_view bytes);

}  // namespace keldoran
