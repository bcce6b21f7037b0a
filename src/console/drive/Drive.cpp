#include "console/drive/Drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <system_error>

#include "base/Verify.h"
#include "base/WriteAll.h"

namespace keldoran {

namespace {

// A refusal by the host for an operation on a name; notFound is that operation's own kind.
ErrorCode refusalOf(int error, ErrorCode notFound) {
  switch (error) {
    case EEXIST:
    case ENOTEMPTY:
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return ErrorCode::PathFileAccessError;
    case EROFS:
      return ErrorCode::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return ErrorCode::DiskFull;
    case EMFILE:
    case ENFILE:
      return ErrorCode::TooManyFiles;
    case EIO:
      return ErrorCode::DeviceIoError;
    default:
      return notFound;
  }
}

// A failure while moving bytes to or from an open file.
ErrorCode transferFailureOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return ErrorCode::DiskFull;
    case EROFS:
      return ErrorCode::PermissionDenied;
    default:
      return ErrorCode::DeviceIoError;
  }
}

bool startsWith(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
  return prefix.size() <= names.size() && std::equal(prefix.begin(), prefix.end(), names.begin());
}

}  // namespace

Drive::Drive(std::filesystem::path root, const std::filesystem::path& startDirectory) {
  std::error_code error;
  root_ = std::filesystem::weakly_canonical(std::filesystem::absolute(root, error), error);
  if (root_.empty()) root_ = std::move(root);
  rootText_ = root_.string();
  verify(!rootText_.empty(), "the drive has a root");
  while (rootText_.size() > 1 && rootText_.back() == '/') rootText_.pop_back();

  std::filesystem::path start =
      std::filesystem::weakly_canonical(std::filesystem::absolute(startDirectory, error), error);
  std::filesystem::path inside = start.lexically_relative(root_);
  if (inside.empty() || *inside.begin() == "..") return;
  for (const std::filesystem::path& name : inside) {
    if (name != "." && !name.empty()) current_.push_back(name.string());
  }
}

Drive::~Drive() {
  if (fd_ < 0) return;
  if (openMode_ == OpenMode::Writing) flushWrites();
  ::close(fd_);
}

std::optional<Drive::Names> Drive::resolve(std::string_view path) const {
  if (path.empty()) return std::nullopt;
  Names names;
  if (path.front() != '\\') names = current_;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('\\', start), path.size());
    std::string_view name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    // A name the host cannot hold as one name, or one that would reach outside the root.
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    names.emplace_back(name);
  }
  return names;
}

std::string Drive::hostPath(const Names& names) const {
  std::string path = rootText_;
  for (const std::string& name : names) {
    if (path.back() != '/') path.push_back('/');
    path += name;
  }
  return path;
}

bool Drive::isDirectory(const Names& names) const {
  struct stat status {};
  return ::stat(hostPath(names).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Drive::Result Drive::changeDirectory(std::string_view path) {
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::PathNotFound;
  struct stat status {};
  if (::stat(hostPath(*names).c_str(), &status) != 0) {
    return refusalOf(errno, ErrorCode::PathNotFound);
  }
  if (!S_ISDIR(status.st_mode)) return ErrorCode::PathNotFound;
  current_ = std::move(*names);
  return std::nullopt;
}

Drive::Result Drive::makeDirectory(std::string_view path) {
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::PathNotFound;
  std::string made = hostPath(*names);
  if (::mkdir(made.c_str(), 0777) != 0) return refusalOf(errno, ErrorCode::PathNotFound);
  created_.push_back(std::move(made));
  return std::nullopt;
}

Drive::Result Drive::removeDirectory(std::string_view path) {
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::PathNotFound;
  // The root and the directories holding the current one stay, as on the old system.
  if (names->empty() || startsWith(current_, *names)) return ErrorCode::PathFileAccessError;
  const std::string removed = hostPath(*names);
  if (::rmdir(removed.c_str()) != 0) return refusalOf(errno, ErrorCode::PathNotFound);
  forgetCreated(removed);
  return std::nullopt;
}

Drive::Result Drive::deleteFile(std::string_view path) {
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::FileNotFound;
  const std::string removed = hostPath(*names);
  if (::unlink(removed.c_str()) != 0) return refusalOf(errno, ErrorCode::FileNotFound);
  forgetCreated(removed);
  return std::nullopt;
}

void Drive::forgetCreated(const std::string& hostPath) {
  const auto found = std::find(created_.rbegin(), created_.rend(), hostPath);
  if (found != created_.rend()) created_.erase(std::next(found).base());
}

Drive::Result Drive::makeScratchDirectory(std::string_view path) {
  if (Result failure = makeDirectory(path)) return failure;
  const std::string marker = created_.back() + "/" + std::string(kScratchMarkerName);
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return refusalOf(errno, ErrorCode::PathNotFound);
  created_.push_back(marker);
  Result failure;
  if (!writeAll(fd, kScratchMarkerText)) failure = transferFailureOf(errno);
  if (::close(fd) != 0 && !failure && errno != EINTR) failure = transferFailureOf(errno);
  return failure;
}

Drive::Result Drive::removeScratchDirectory(std::string_view path) {
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::PathNotFound;
  const std::string marker = hostPath(*names) + "/" + std::string(kScratchMarkerName);
  if (::unlink(marker.c_str()) == 0) forgetCreated(marker);
  return removeDirectory(path);
}

bool Drive::removeLeftoverScratch(std::string_view path,
                                  std::span<const std::string_view> entries) {
  namespace fs = std::filesystem;
  std::optional<Names> names = resolve(path);
  if (!names || names->empty()) return false;
  const fs::path directory = hostPath(*names);
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(directory, error))) return !fs::exists(directory, error);

  // Ours only when the marker says so and nothing but what a run of ours makes is inside.
  const fs::path marker = directory / kScratchMarkerName;
  if (!fs::is_regular_file(fs::symlink_status(marker, error))) return false;
  const int fd = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text(kScratchMarkerText.size() + 1, '\0');
  const ssize_t got = ::read(fd, text.data(), text.size());
  ::close(fd);
  if (got != static_cast<ssize_t>(kScratchMarkerText.size()) ||
      text.substr(0, kScratchMarkerText.size()) != kScratchMarkerText) {
    return false;
  }
  // The entries as host paths below the directory.
  std::vector<std::string> relatives;
  for (std::string_view entry : entries) {
    std::string& relative = relatives.emplace_back(entry);
    std::replace(relative.begin(), relative.end(), '\\', '/');
  }
  std::set<std::string> known(relatives.begin(), relatives.end());
  known.emplace(kScratchMarkerName);
  for (fs::recursive_directory_iterator walk(directory, error), end; !error && walk != end;
       walk.increment(error)) {
    if (!known.contains(walk->path().lexically_relative(directory).generic_string())) return false;
  }
  if (error) return false;

  for (const std::string& relative : relatives) {
    const fs::path inside = directory / relative;
    if (fs::is_directory(fs::symlink_status(inside, error))) {
      ::rmdir(inside.c_str());
    } else {
      ::unlink(inside.c_str());
    }
  }
  ::unlink(marker.c_str());
  return ::rmdir(directory.c_str()) == 0;
}

void Drive::removeCreated() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    openMode_ = OpenMode::None;
    writeBuffer_.clear();
  }
  while (!created_.empty()) {
    const std::string& path = created_.back();
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) {
        ::rmdir(path.c_str());
      } else {
        ::unlink(path.c_str());
      }
    }
    created_.pop_back();
  }
}

Drive::Result Drive::openForWriting(std::string_view path) {
  if (Result closing = closeAll()) return closing;
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::PathNotFound;
  std::string file = hostPath(*names);
  // Made here, it is this run's to remove; one that was there is only emptied.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    created_.push_back(std::move(file));
  } else if (errno == EEXIST) {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (fd < 0) return refusalOf(errno, ErrorCode::PathNotFound);
  fd_ = fd;
  openMode_ = OpenMode::Writing;
  writeBuffer_.clear();
  writeBuffer_.reserve(kFileBufferBytes);
  return std::nullopt;
}

Drive::Result Drive::writeText(std::string_view text) {
  verify(openMode_ == OpenMode::Writing, "a file is open for writing");
  writeBuffer_.append(text);
  if (writeBuffer_.size() < kFileBufferBytes) return std::nullopt;
  return flushWrites();
}

Drive::Result Drive::flushWrites() {
  Result failure;
  if (!writeAll(fd_, writeBuffer_)) failure = transferFailureOf(errno);
  // What the disk did not take is lost, as the old buffer's was.
  writeBuffer_.clear();
  return failure;
}

Drive::Result Drive::openForReading(std::string_view path) {
  if (Result closing = closeAll()) return closing;
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::FileNotFound;
  return openPathForReading(hostPath(*names), &*names);
}

Drive::Result Drive::openHostFileForReading(const std::filesystem::path& path) {
  if (Result closing = closeAll()) return closing;
  return openPathForReading(path.string(), nullptr);
}

Drive::Result Drive::openPathForReading(const std::string& hostPath, const Names* names) {
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == ENOTDIR) return ErrorCode::PathNotFound;
    if (error == ENOENT) {
      if (names == nullptr) return ErrorCode::FileNotFound;
      Names directory(names->begin(), names->end() - (names->empty() ? 0 : 1));
      return isDirectory(directory) ? ErrorCode::FileNotFound : ErrorCode::PathNotFound;
    }
    return refusalOf(error, ErrorCode::FileNotFound);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(fd);
    return ErrorCode::PathFileAccessError;
  }
  fd_ = fd;
  openMode_ = OpenMode::Reading;
  readBuffer_.resize(kFileBufferBytes);
  readPosition_ = 0;
  readEnd_ = 0;
  return std::nullopt;
}

Drive::Result Drive::fillReadBuffer() {
  readPosition_ = 0;
  readEnd_ = 0;
  for (;;) {
    ssize_t count = ::read(fd_, readBuffer_.data(), readBuffer_.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return transferFailureOf(errno);
    readEnd_ = static_cast<std::size_t>(count);
    return std::nullopt;
  }
}

Drive::Result Drive::readLine(std::string& line) {
  verify(openMode_ == OpenMode::Reading, "a file is open for reading");
  line.clear();
  for (;;) {
    if (readPosition_ == readEnd_) {
      if (Result failure = fillReadBuffer()) return failure;
      if (readEnd_ == 0) return std::nullopt;
    }
    const char* begin = readBuffer_.data() + readPosition_;
    const char* end = readBuffer_.data() + readEnd_;
    const char* stop = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
    line.append(begin, stop);
    readPosition_ += static_cast<std::size_t>(stop - begin);
    if (stop == end) continue;
    ++readPosition_;
    if (*stop == '\n') return std::nullopt;
    // A CR ends the line; a LF straight after it belongs to the same line end.
    if (readPosition_ == readEnd_) {
      if (Result failure = fillReadBuffer()) return failure;
    }
    if (readPosition_ < readEnd_ && readBuffer_[readPosition_] == '\n') ++readPosition_;
    return std::nullopt;
  }
}

Drive::Result Drive::atEndOfFile(bool& atEnd) {
  verify(openMode_ == OpenMode::Reading, "a file is open for reading");
  if (readPosition_ == readEnd_) {
    if (Result failure = fillReadBuffer()) return failure;
  }
  atEnd = readEnd_ == 0;
  return std::nullopt;
}

Drive::Result Drive::closeAll() {
  if (fd_ < 0) return std::nullopt;
  Result failure;
  if (openMode_ == OpenMode::Writing) failure = flushWrites();
  if (::close(fd_) != 0 && !failure && errno != EINTR) failure = transferFailureOf(errno);
  fd_ = -1;
  openMode_ = OpenMode::None;
  return failure;
}

std::string Drive::currentDirectory() const {
  if (current_.empty()) return "\\";
  std::string text;
  for (const std::string& name : current_) {
    text.push_back('\\');
    text += name;
  }
  return text;
}

Drive::Result Drive::setCurrentDirectory(std::string_view absolutePath) {
  if (absolutePath.empty() || absolutePath.front() != '\\') return ErrorCode::PathNotFound;
  std::optional<Names> names = resolve(absolutePath);
  if (!names) return ErrorCode::PathNotFound;
  current_ = std::move(*names);
  return std::nullopt;
}

}  // namespace keldoran
