#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <system_error>

#include "base/WriteAll.h"
#include "console/drive/Drive.h"
#include "console/drive/HostErrors.h"

namespace keldoran {
namespace {

// Far more than any record of ours; a longer file is not one.
constexpr std::size_t kRecordLimitBytes = 1024;
constexpr std::string_view kRecordLineEnd = "\r\n";

enum class RecordKind { Missing, Ours, Foreign };
struct FoundRecord {
  RecordKind kind = RecordKind::Missing;
  EntryIdentity identity;
  std::vector<std::string> names;
};

FoundRecord readRecord(int root) {
  FoundRecord found;
  const std::string name(Drive::kScratchRecordName);
  const EntryStatus entry = entryAt(root, name);
  if (entry.kind == EntryKind::Missing) return found;
  found.kind = RecordKind::Foreign;
  if (entry.kind != EntryKind::File) return found;
  // A pipe put in its place meanwhile refuses at once; anything but a file is not a record.
  const int fd = ::openat(root, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return found;
  const EntryStatus opened = entryOf(fd);
  if (opened.kind != EntryKind::File) {
    ::close(fd);
    return found;
  }
  found.identity = opened.identity;
  std::string text(kRecordLimitBytes + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t count = ::read(fd, text.data() + got, text.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  ::close(fd);
  text.resize(got);
  if (got > kRecordLimitBytes) return found;
  // A record cut short (a run killed while writing it, before it made anything) names nothing.
  if (Drive::kScratchRecordText.starts_with(text)) {
    found.kind = RecordKind::Ours;
    return found;
  }
  if (!text.starts_with(Drive::kScratchRecordText)) return found;
  found.kind = RecordKind::Ours;
  std::string_view rest = std::string_view(text).substr(Drive::kScratchRecordText.size());
  // Only whole lines count: a name without its line end was cut short too.
  for (std::size_t end = rest.find(kRecordLineEnd); end != std::string_view::npos;
       end = rest.find(kRecordLineEnd)) {
    found.names.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + kRecordLineEnd.size());
  }
  return found;
}

// The names of a path in the old form ("30\\3.1").
std::vector<std::string> namesOf(std::string_view oldPath) {
  std::vector<std::string> names;
  for (std::size_t end = oldPath.find('\\'); end != std::string_view::npos;
       end = oldPath.find('\\')) {
    names.emplace_back(oldPath.substr(0, end));
    oldPath.remove_prefix(end + 1);
  }
  names.emplace_back(oldPath);
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) {
    if (!path.empty()) path.push_back('/');
    path += name;
  }
  return path;
}

std::string reasonOf(int error) {
  return std::generic_category().message(error);
}

}  // namespace

bool Drive::faulted(HostCall call) const {
  if (!faults_) return false;
  const int error = faults_(call);
  if (error == 0) return false;
  errno = error;
  return true;
}

std::string Drive::recordPath() const {
  return hostPath({std::string(kScratchRecordName)});
}

bool Drive::lockScratch(DriveWait wait) {
  if (scratchLockFd_ < 0) {
    // The root directory itself is locked, so that the lock leaves nothing on the drive.
    scratchLockFd_ = rootDirectory_.valid()
                         ? ::openat(rootDirectory_.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                         : -1;
    // No root to lock: the script's first step fails on that by itself.
    if (scratchLockFd_ < 0) return true;
  }
  const int operation = wait == DriveWait::Yes ? LOCK_EX : LOCK_EX | LOCK_NB;
  while (::flock(scratchLockFd_, operation) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    // A file system without locks: the run goes on, but tidies nothing another may still use.
    return true;
  }
  scratchLocked_ = true;
  return true;
}

Drive::Result Drive::claimScratch(std::span<const ScratchTree> trees) {
  const DirectoryHandle root = openBelowRoot({});
  if (!root.valid()) return refusalOf(errno, ErrorCode::PathNotFound);
  const FoundRecord found = readRecord(root.fd());
  // A name in the root we did not write is the user's, and stays as it is.
  if (found.kind == RecordKind::Foreign) {
    lastRefusal_ =
        "cannot take the drive for the disk test: " + hostPath({std::string(kScratchRecordName)}) +
        " was not written by a run of keldoran; look at it and remove it by hand";
    return ErrorCode::PathFileAccessError;
  }
  // The lock is ours, so the run that wrote this record has died.
  for (const ScratchTree& tree : trees) {
    if (scratchLocked_ &&
        std::find(found.names.begin(), found.names.end(), tree.directory) != found.names.end()) {
      removeLeftover(root.fd(), tree);
    }
  }
  if (found.kind == RecordKind::Ours) {
    const std::string name(kScratchRecordName);
    // The old record goes, so the new one is made afresh: nothing that has taken its name since
    // is written through or emptied.
    if (entryAt(root.fd(), name).identity == found.identity) ::unlinkat(root.fd(), name.c_str(), 0);
  }
  return writeRecord(root.fd(), trees);
}

Drive::Result Drive::writeRecord(int root, std::span<const ScratchTree> trees) {
  std::string text(kScratchRecordText);
  for (const ScratchTree& tree : trees) {
    // One that stands already is not this run's to make, nor a later run's to tidy.
    if (entryAt(root, std::string(tree.directory)).kind != EntryKind::Missing) continue;
    text += tree.directory;
    text += kRecordLineEnd;
  }
  const std::string name(kScratchRecordName);
  const int fd = faulted(HostCall::Open)
                     ? -1
                     : ::openat(root, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return refusalOf(errno, ErrorCode::PathNotFound);
  recordWritten_ = true;
  recordIdentity_ = entryOf(fd).identity;
  Result failure;
  if (faulted(HostCall::Write) || !writeAll(fd, text)) failure = transferFailureOf(errno);
  const bool closeFaulted = faulted(HostCall::Close);
  if ((::close(fd) != 0 || closeFaulted) && !failure && errno != EINTR) {
    failure = transferFailureOf(errno);
  }
  return failure;
}

bool Drive::removeLeftover(int root, const ScratchTree& tree) const {
  const std::string top(tree.directory);
  std::set<std::string> known;
  for (std::string_view entry : tree.entries) known.insert(joined(namesOf(entry)));

  // All or nothing: every entry is looked at, links not followed, before anything goes. What is
  // looked at is held open, so nothing put in place of a directory meanwhile is ever entered.
  struct Pending {
    DirectoryHandle directory;
    std::string relative;
  };
  DirectoryHandle topDirectory = openDirectoryAt(root, top);
  if (!topDirectory.valid()) return false;
  std::vector<Pending> pending;
  pending.push_back({openDirectoryBelow(topDirectory.fd(), {}), ""});
  while (!pending.empty()) {
    const Pending next = std::move(pending.back());
    pending.pop_back();
    const std::optional<std::vector<std::string>> names = namesIn(next.directory.fd());
    if (!names) return false;
    for (const std::string& name : *names) {
      const std::string relative = next.relative.empty() ? name : next.relative + "/" + name;
      if (!known.contains(relative)) return false;
      const EntryKind kind = entryAt(next.directory.fd(), name).kind;
      if (kind == EntryKind::Directory) {
        DirectoryHandle child = openDirectoryAt(next.directory.fd(), name);
        if (!child.valid()) return false;
        pending.push_back({std::move(child), relative});
      } else if (kind != EntryKind::File) {
        return false;
      }
    }
  }
  for (std::string_view entry : tree.entries) {
    const std::vector<std::string> names = namesOf(entry);
    const DirectoryHandle parent =
        openDirectoryBelow(topDirectory.fd(), std::span(names).first(names.size() - 1));
    if (!parent.valid()) continue;
    const EntryKind kind = entryAt(parent.fd(), names.back()).kind;
    if (kind == EntryKind::Directory) ::unlinkat(parent.fd(), names.back().c_str(), AT_REMOVEDIR);
    if (kind == EntryKind::File) ::unlinkat(parent.fd(), names.back().c_str(), 0);
  }
  return ::unlinkat(root, top.c_str(), AT_REMOVEDIR) == 0;
}

int Drive::removeMade(const CreatedEntry& made) const {
  const DirectoryHandle parent = openParent(made.names);
  // A directory on the way is gone or is no directory now: nothing of the run's is at the name.
  if (!parent.valid()) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  const std::string& name = made.names.back();
  const EntryStatus found = entryAt(parent.fd(), name);
  if (found.kind == EntryKind::Missing) return 0;
  if (found.error != 0) return found.error;
  // Something else has taken the name: it is not the run's to remove.
  if (found.kind != made.kind || found.identity != made.identity) return 0;
  if (made.kind == EntryKind::File) {
    return ::unlinkat(parent.fd(), name.c_str(), 0) == 0 ? 0 : errno;
  }
  if (::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) == 0) return 0;
  if (errno != ENOTEMPTY && errno != EEXIST) return errno;
  // Entries that hold no data (links, pipes) put into the run's own directory go with it;
  // unlinking a link never touches what it points at.
  const DirectoryHandle directory = openDirectoryAt(parent.fd(), name);
  if (!directory.valid() || entryOf(directory.fd()).identity != made.identity) return ENOTEMPTY;
  for (const std::string& inside : namesIn(directory.fd()).value_or(std::vector<std::string>{})) {
    const EntryStatus entry = entryAt(directory.fd(), inside);
    if (entry.kind == EntryKind::Other && entry.error == 0) {
      ::unlinkat(directory.fd(), inside.c_str(), 0);
    }
  }
  return ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int Drive::removeRecord() {
  if (faulted(HostCall::Unlink)) return errno;
  const DirectoryHandle root = openBelowRoot({});
  if (!root.valid()) return errno == ENOENT ? 0 : errno;
  const std::string name(kScratchRecordName);
  const EntryStatus found = entryAt(root.fd(), name);
  if (found.kind == EntryKind::Missing) return 0;
  if (found.error != 0) return found.error;
  // Something else has taken the name: it is not the run's to remove.
  if (found.kind != EntryKind::File || found.identity != recordIdentity_) return 0;
  return ::unlinkat(root.fd(), name.c_str(), 0) == 0 ? 0 : errno;
}

std::string Drive::removeCreated() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    writeBuffer_.clear();
  }
  openMode_ = OpenMode::None;
  std::string stayed;
  while (!created_.empty()) {
    const CreatedEntry& made = created_.back();
    const int error = removeMade(made);
    if (error != 0 && stayed.empty()) {
      stayed = "could not remove " + hostPath(made.names) + " (" + reasonOf(error) + "); it stays";
    }
    created_.pop_back();
  }
  // What could not be removed stays named in the record, for the next run to tidy.
  if (recordWritten_ && !stayed.empty()) {
    stayed += ", named in " + recordPath() + " for the next run";
  } else if (recordWritten_) {
    if (const int error = removeRecord(); error != 0) {
      stayed = "could not remove " + recordPath() + " (" + reasonOf(error) +
               "); the next run on this drive removes it";
    }
  }
  recordWritten_ = false;
  if (scratchLockFd_ >= 0) {
    ::close(scratchLockFd_);
    scratchLockFd_ = -1;
  }
  scratchLocked_ = false;
  return stayed;
}

}  // namespace keldoran
