/*
 * Reads and writes whole files through POSIX calls and reports failure as text (writes) or as a
 * refusal record (reads). Writing first follows any symbolic links at the path's end, then chooses
 * by the target's type. A regular or missing target gets a temporary file beside it, which is
 * synced and then renamed over the name. Devices and FIFOs are truncated and written in place.
 * Reading opens without blocking, checks the type of the opened descriptor and reads at most one
 * byte past the limit.
 */
#include "base/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/WriteAll.h"

namespace keldoran {
namespace {

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMostLinksFollowed = 40;

std::string reasonOf(int error) {
  return std::strerror(error);
}

// Checked in order, with a catch-all for any other type.
const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

// Closes the descriptor on every way out.
struct OpenFile {
  int descriptor = -1;
  ~OpenFile() {
    if (descriptor >= 0) ::close(descriptor);
  }
};

WholeFileRefusal systemRefusal(WholeFileRefusal::Kind kind, int error) {
  return {kind, error, reasonOf(error)};
}

// The path with every symbolic link at its end followed; the target may not exist yet.
std::optional<std::filesystem::path> linkTargetOf(std::filesystem::path path, int& error) {
  // At most kMostLinksFollowed links are followed; a longer chain or a cycle, such as a link to
  // itself, gives ELOOP.
  for (int hops = 0; hops <= kMostLinksFollowed; ++hops) {
    struct stat status {};
    // Any lstat failure, a missing target included, ends the walk at the path reached so far; the
    // caller's stat then deals with it.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::error_code readError;
    const std::filesystem::path target = std::filesystem::read_symlink(path, readError);
    if (readError) {
      error = readError.value();
      return std::nullopt;
    }
    // A relative target counts from the link's own directory: /a/b/c pointing to ../d gives
    // /a/b/../d.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  error = ELOOP;
  return std::nullopt;
}

std::optional<std::string> writeDirectly(const std::filesystem::path& path,
                                         std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return reasonOf(errno);
  const bool written = writeAll(fd, bytes);
  // Saved before close can overwrite errno; a write failure is reported ahead of a close failure.
  const int writeError = errno;
  const bool closed = ::close(fd) == 0;
  if (!written) return reasonOf(writeError);
  if (!closed) return reasonOf(errno);
  return std::nullopt;
}

std::optional<std::string> writeAndRename(const std::filesystem::path& path,
                                          std::string_view bytes) {
  std::filesystem::path temporary = path;
  // Beside the target, so rename stays on one file system: scores.json written by process 4213
  // uses scores.json.tmp-4213.
  temporary += ".tmp-" + std::to_string(static_cast<long>(::getpid()));
  // O_EXCL: never write through whatever else stands at the temporary name.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return reasonOf(errno);
  int error = 0;
  // fsync comes before rename, so the name never points at unsynced contents; only the first
  // failure's errno is kept.
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  // On failure the temporary is removed and the target keeps its old contents.
  if (error == 0) return std::nullopt;
  ::unlink(temporary.c_str());
  return reasonOf(error);
}

}  // namespace

std::optional<std::string> writeWholeFile(const std::filesystem::path& path,
                                          std::string_view bytes) {
  int error = 0;
  const std::optional<std::filesystem::path> target = linkTargetOf(path, error);
  if (!target) return reasonOf(error);
  struct stat status {};
  // ENOENT means a new file, made through the same write and rename; any other stat error is
  // reported.
  if (::stat(target->c_str(), &status) != 0) {
    if (errno != ENOENT) return reasonOf(errno);
    return writeAndRename(*target, bytes);
  }
  if (S_ISDIR(status.st_mode)) return reasonOf(EISDIR);
  if (S_ISREG(status.st_mode)) return writeAndRename(*target, bytes);
  // Devices, FIFOs and other special files are opened without O_CREAT and never renamed over, so
  // they keep their type.
  return writeDirectly(*target, bytes);
}

std::variant<std::string, WholeFileRefusal> readWholeFile(const std::filesystem::path& path,
                                                          std::size_t largestBytes) {
  return readWholeFileAt(AT_FDCWD, path, largestBytes);
}

std::variant<std::string, WholeFileRefusal> readWholeFileAt(int directory,
                                                            const std::filesystem::path& path,
                                                            std::size_t largestBytes) {
  using Kind = WholeFileRefusal::Kind;
  // Non-blocking, so that opening a FIFO with no writer returns instead of waiting for one.
  const OpenFile input{
      ::openat(directory, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (input.descriptor < 0) return systemRefusal(Kind::CannotOpen, errno);
  struct stat status {};
  // fstat checks the file that was actually opened, not whatever the name points to later.
  if (::fstat(input.descriptor, &status) != 0) return systemRefusal(Kind::CannotOpen, errno);
  if (!S_ISREG(status.st_mode))
    return WholeFileRefusal{Kind::NotRegular, 0, kindOf(status.st_mode)};

  // One spare byte: filling it proves the file too large without reading further. With a limit of
  // 4 and a 10-byte file, reading stops at 5 bytes, and 5 > 4 gives TooLarge.
  std::string bytes(largestBytes + 1, '\0');
  std::size_t length = 0;
  while (length < bytes.size()) {
    const ssize_t count = ::read(input.descriptor, bytes.data() + length, bytes.size() - length);
    // Interrupted reads are retried; a count of 0 means end of file.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return systemRefusal(Kind::ReadFailed, errno);
    if (count == 0) break;
    length += static_cast<std::size_t>(count);
  }
  if (length > largestBytes) {
    return WholeFileRefusal{Kind::TooLarge, 0,
                            "larger than " + std::to_string(largestBytes) + " bytes"};
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace keldoran
