#pragma once

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace keldoran {

// An open host directory, closed when it goes.
class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  explicit DirectoryHandle(int fd) : fd_(fd) {}
  ~DirectoryHandle();
  DirectoryHandle(DirectoryHandle&& other) noexcept;
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// The directory `names` below the open `directory`, reached one name at a time without following
// a symbolic link, so nothing done through it lands outside the drive; invalid with errno set
// (ENOTDIR for a link) when a name is missing or no directory.
DirectoryHandle openDirectoryBelow(int directory, std::span<const std::string> names);
// The directory `name` in `parent`, a link not followed.
DirectoryHandle openDirectoryAt(int parent, const std::string& name);

enum class EntryKind { Missing, Directory, File, Other };

// Which file system object stands at a name, to tell what a run made from what replaced it.
struct EntryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const EntryIdentity&) const = default;
};

struct EntryStatus {
  EntryKind kind = EntryKind::Missing;
  EntryIdentity identity;
  int error = 0;  // why the entry could not be looked at; it counts as Other then
};

// What stands at `name` in `directory`, a link not followed.
EntryStatus entryAt(int directory, const std::string& name);
// What the open descriptor is.
EntryStatus entryOf(int fd);
// The names in an open directory, "." and ".." left out; none when it cannot be listed whole.
std::optional<std::vector<std::string>> namesIn(int directory);

}  // namespace keldoran
