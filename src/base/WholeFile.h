#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace keldoran {

// Puts `bytes` at `path` as a whole. A regular file or a new path is written beside and renamed
// into place, so a reader never sees half of it; a symbolic link is followed to its target; a
// device or FIFO is written directly and stays what it is. The reason when it fails, else none.
std::optional<std::string> writeWholeFile(const std::filesystem::path& path,
                                          std::string_view bytes);

// Why a file was not read whole.
struct WholeFileRefusal {
  enum class Kind { CannotOpen, NotRegular, TooLarge, ReadFailed };
  Kind kind = Kind::CannotOpen;
  int systemError = 0;  // the errno of CannotOpen and ReadFailed
  std::string reason;   // in a few words: "a directory", "a FIFO, not a regular file", ...
};

// The bytes of the regular file at `path`, when it holds at most `largestBytes`. A directory, a
// device or a FIFO (even one with no writer) is refused at once, and so is a larger file once
// one byte more than the limit has been read.
std::variant<std::string, WholeFileRefusal> readWholeFile(const std::filesystem::path& path,
                                                          std::size_t largestBytes);
// The same for a path relative to the open directory `directory`.
std::variant<std::string, WholeFileRefusal> readWholeFileAt(int directory,
                                                            const std::filesystem::path& path,
                                                            std::size_t largestBytes);

}  // namespace keldoran
