/*
 * Wraps the POSIX *at calls so the drive code works through open directory descriptors.
 * openDirectoryBelow reopens a starting directory as an O_PATH handle and descends one name at a
 * time with openDirectoryAt, which refuses symbolic links. entryAt and entryOf turn stat results
 * into an EntryStatus holding a kind and a device/inode identity, and namesIn lists a directory.
 * DirectoryHandle owns one descriptor and closes it when destroyed or assigned over, so each step
 * of a descent releases the directory before it. Failures show up as an invalid handle with errno
 * set, as the error field of an EntryStatus, or as an empty optional.
 */
#include "console/drive/HostEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace keldoran {
namespace {

EntryStatus statusOf(const struct stat& status) {
  EntryStatus entry;
  entry.identity = {status.st_dev, status.st_ino};
  if (S_ISDIR(status.st_mode)) {
    entry.kind = EntryKind::Directory;
  } else if (S_ISREG(status.st_mode)) {
    entry.kind = EntryKind::File;
  } else {
    entry.kind = EntryKind::Other;
  }
  return entry;
}

EntryStatus failedStatus(int error) {
  EntryStatus entry;
  // Only ENOENT makes the entry Missing; any other errno, such as EACCES, makes it Other and keeps
  // the code in error.
  entry.kind = error == ENOENT ? EntryKind::Missing : EntryKind::Other;
  entry.error = error;
  return entry;
}

DirectoryHandle descend(DirectoryHandle directory, std::span<const std::string> names) {
  for (const std::string& name : names) {
    // Stops at the first failed step and returns the invalid handle that step left; later names
    // are not tried.
    if (!directory.valid()) break;
    directory = openDirectoryAt(directory.fd(), name);
  }
  return directory;
}

}  // namespace

DirectoryHandle::~DirectoryHandle() {
  if (fd_ >= 0) ::close(fd_);
}

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DirectoryHandle openDirectoryBelow(int directory, std::span<const std::string> names) {
  // Opening "." gives this handle a descriptor of its own, so the caller's descriptor stays open
  // and stays the caller's; with no names the result is that same directory.
  return descend(DirectoryHandle(::openat(directory, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)),
                 names);
}

DirectoryHandle openDirectoryAt(int parent, const std::string& name) {
  const int fd = ::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A link is not a directory of the drive, whatever it points at.
  if (fd < 0 && errno == ELOOP) errno = ENOTDIR;
  return DirectoryHandle(fd);
}

EntryStatus entryAt(int directory, const std::string& name) {
  struct stat status {};
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return failedStatus(errno);
  }
  return statusOf(status);
}

EntryStatus entryOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return failedStatus(errno);
  return statusOf(status);
}

std::optional<std::vector<std::string>> namesIn(int directory) {
  // The listing takes a descriptor of its own, so the caller's stays open.
  const int listed = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return std::nullopt;
  DIR* listing = ::fdopendir(listed);
  if (listing == nullptr) {
    ::close(listed);
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error; clearing errno before each call is
    // what tells the two apart below.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const bool whole = errno == 0;
  ::closedir(listing);
  if (!whole) return std::nullopt;
  return names;
}

}  // namespace keldoran
