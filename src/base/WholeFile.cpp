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

// The path with every symbolic link at its end followed; the target may not exist yet.
std::optional<std::filesystem::path> linkTargetOf(std::filesystem::path path, int& error) {
  for (int hops = 0; hops <= kMostLinksFollowed; ++hops) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::error_code readError;
    const std::filesystem::path target = std::filesystem::read_symlink(path, readError);
    if (readError) {
      error = readError.value();
      return std::nullopt;
    }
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
  const int writeError = errno;
  const bool closed = ::close(fd) == 0;
  if (!written) return reasonOf(writeError);
  if (!closed) return reasonOf(errno);
  return std::nullopt;
}

std::optional<std::string> writeAndRename(const std::filesystem::path& path,
                                          std::string_view bytes) {
  std::filesystem::path temporary = path;
  temporary += ".tmp-" + std::to_string(static_cast<long>(::getpid()));
  // O_EXCL: never write through whatever else stands at the temporary name.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return reasonOf(errno);
  int error = 0;
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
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
  if (::stat(target->c_str(), &status) != 0) {
    if (errno != ENOENT) return reasonOf(errno);
    return writeAndRename(*target, bytes);
  }
  if (S_ISDIR(status.st_mode)) return reasonOf(EISDIR);
  if (S_ISREG(status.st_mode)) return writeAndRename(*target, bytes);
  return writeDirectly(*target, bytes);
}

}  // namespace keldoran
