#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "base/WriteAll.h"
#include "console/drive/Drive.h"
#include "console/drive/HostErrors.h"

namespace keldoran {
namespace {

// Far more than any record of ours; a longer file is not one.
constexpr std::size_t kRecordLimitBytes = 1024;
constexpr std::string_view kRecordLineEnd = "\r\n";

enum class EntryKind { Missing, Directory, File, Other };

// What stands at the path, a link not followed.
EntryKind kindOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? EntryKind::Missing : EntryKind::Other;
  }
  if (S_ISDIR(status.st_mode)) return EntryKind::Directory;
  if (S_ISREG(status.st_mode)) return EntryKind::File;
  return EntryKind::Other;
}

enum class RecordKind { Missing, Ours, Foreign };
struct FoundRecord {
  RecordKind kind = RecordKind::Missing;
  std::vector<std::string> names;
};

FoundRecord readRecord(const std::string& path) {
  FoundRecord found;
  const EntryKind kind = kindOf(path);
  if (kind == EntryKind::Missing) return found;
  found.kind = RecordKind::Foreign;
  if (kind != EntryKind::File) return found;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return found;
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

std::string hostForm(std::string_view oldPath) {
  std::string path(oldPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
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
    scratchLockFd_ = ::open(rootText_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  const FoundRecord found = readRecord(recordPath());
  // A name in the root we did not write is the user's, and stays as it is.
  if (found.kind == RecordKind::Foreign) return ErrorCode::PathFileAccessError;
  // The lock is ours, so the run that wrote this record has died.
  for (const ScratchTree& tree : trees) {
    if (scratchLocked_ &&
        std::find(found.names.begin(), found.names.end(), tree.directory) != found.names.end()) {
      removeLeftover(tree);
    }
  }
  return writeRecord(trees);
}

Drive::Result Drive::writeRecord(std::span<const ScratchTree> trees) {
  std::string text(kScratchRecordText);
  for (const ScratchTree& tree : trees) {
    // One that stands already is not this run's to make, nor a later run's to tidy.
    if (kindOf(hostPath({std::string(tree.directory)})) != EntryKind::Missing) continue;
    text += tree.directory;
    text += kRecordLineEnd;
  }
  const std::string record = recordPath();
  const int fd =
      faulted(HostCall::Open)
          ? -1
          : ::open(record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return refusalOf(errno, ErrorCode::PathNotFound);
  recordWritten_ = true;
  Result failure;
  if (faulted(HostCall::Write) || !writeAll(fd, text)) failure = transferFailureOf(errno);
  const bool closeFaulted = faulted(HostCall::Close);
  if ((::close(fd) != 0 || closeFaulted) && !failure && errno != EINTR) {
    failure = transferFailureOf(errno);
  }
  return failure;
}

bool Drive::removeLeftover(const ScratchTree& tree) const {
  const std::string top = hostPath({std::string(tree.directory)});
  if (kindOf(top) != EntryKind::Directory) return false;
  std::set<std::string> known;
  for (std::string_view entry : tree.entries) known.insert(hostForm(entry));

  // All or nothing: every entry is looked at, links not followed, before anything goes.
  std::vector<std::string> pending{top};
  while (!pending.empty()) {
    const std::string directory = std::move(pending.back());
    pending.pop_back();
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) return false;
    bool ours = true;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = directory + "/" + std::string(name);
      const EntryKind kind = kindOf(path);
      ours = known.contains(path.substr(top.size() + 1)) &&
             (kind == EntryKind::Directory || kind == EntryKind::File);
      if (!ours) break;
      if (kind == EntryKind::Directory) pending.push_back(path);
    }
    ::closedir(listing);
    if (!ours) return false;
  }
  for (std::string_view entry : tree.entries) {
    const std::string path = top + "/" + hostForm(entry);
    const EntryKind kind = kindOf(path);
    if (kind == EntryKind::Directory) ::rmdir(path.c_str());
    if (kind == EntryKind::File) ::unlink(path.c_str());
  }
  return ::rmdir(top.c_str()) == 0;
}

void Drive::removeCreated() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    openMode_ = OpenMode::None;
    writeBuffer_.clear();
  }
  bool everythingGone = true;
  while (!created_.empty()) {
    const std::string& path = created_.back();
    const EntryKind kind = kindOf(path);
    if (kind == EntryKind::Directory && ::rmdir(path.c_str()) != 0) everythingGone = false;
    if (kind != EntryKind::Directory && kind != EntryKind::Missing && ::unlink(path.c_str()) != 0) {
      everythingGone = false;
    }
    created_.pop_back();
  }
  // What could not be removed stays named in the record, for the next run to tidy.
  if (recordWritten_ && everythingGone && !faulted(HostCall::Unlink)) {
    ::unlink(recordPath().c_str());
  }
  recordWritten_ = false;
  if (scratchLockFd_ >= 0) {
    ::close(scratchLockFd_);
    scratchLockFd_ = -1;
  }
  scratchLocked_ = false;
}

}  // namespace keldoran
