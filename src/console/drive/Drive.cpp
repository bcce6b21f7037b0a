/*
 * Maps the program's backslash paths onto host files below one root directory, which is held open
 * by a descriptor so that every later access is made relative to it. resolve turns a path into a
 * list of names from the root. The directory and file operations open the parent below the root,
 * act with the *at calls, and map host errors to ErrorCode results, keeping a readable reason in
 * lastRefusal_ for refusals. What this run makes is recorded in created_ with its identity, and
 * what it removes is dropped from there. At most one file is open at a time, for buffered writing
 * or reading: every open closes the previous file first, and writeText, readLine and atEndOfFile
 * each require the matching mode.
 */
#include "console/drive/Drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/Verify.h"
#include "base/WholeFile.h"
#include "base/WriteAll.h"
#include "console/drive/HostErrors.h"

namespace keldoran {

namespace {

// True when `prefix` is the leading names of `names`, including when both are equal; an empty
// prefix always matches.
bool startsWith(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
  return prefix.size() <= names.size() && std::equal(prefix.begin(), prefix.end(), names.begin());
}

// The host path of `names` relative to the root, "." for the root itself.
std::string relativePathOf(const std::vector<std::string>& names) {
  // For [A, B] this gives "./A/B"; starting from "." lets an empty list name the root.
  std::string path = ".";
  for (const std::string& name : names) path += "/" + name;
  return path;
}

}  // namespace

Drive::Drive(std::filesystem::path root, const std::filesystem::path& startDirectory) {
  std::error_code error;
  // error is passed to both calls, so a failure gives an empty path instead of throwing, and the
  // root is then kept as it was given.
  root_ = std::filesystem::weakly_canonical(std::filesystem::absolute(root, error), error);
  if (root_.empty()) root_ = std::move(root);
  rootText_ = root_.string();
  verify(!rootText_.empty(), "the drive has a root");
  while (rootText_.size() > 1 && rootText_.back() == '/') rootText_.pop_back();
  // With trailing slashes cut, keeping a lone "/", the root is opened as a path-only directory
  // descriptor; if that fails, its errno is kept in rootError_ for later calls to report.
  rootDirectory_ = DirectoryHandle(::open(rootText_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!rootDirectory_.valid()) rootError_ = errno;

  std::filesystem::path start =
      std::filesystem::weakly_canonical(std::filesystem::absolute(startDirectory, error), error);
  std::filesystem::path inside = start.lexically_relative(root_);
  // A start outside the root, or one that cannot be placed relative to it, leaves the current
  // directory at the root; a start equal to the root gives "." and adds no names either.
  if (inside.empty() || *inside.begin() == "..") return;
  for (const std::filesystem::path& name : inside) {
    if (name != "." && !name.empty()) current_.push_back(name.string());
  }
}

Drive::~Drive() {
  if (scratchLockFd_ >= 0) ::close(scratchLockFd_);
  if (fd_ < 0) return;
  if (openMode_ == OpenMode::Writing) flushWrites();
  ::close(fd_);
}

std::optional<Drive::Names> Drive::resolve(std::string_view path) const {
  // An empty path names nothing, while "\" resolves to the empty list, the root.
  if (path.empty()) return std::nullopt;
  Names names;
  // Without a leading backslash the names start from the current directory: with current [A],
  // "..\..\B" gives [B], since ".." at the root stays there.
  if (path.front() != '\\') names = current_;
  std::size_t start = 0;
  // The loop runs once past the last separator so that the final name is taken; empty names from
  // doubled or trailing backslashes are skipped.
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

std::filesystem::path Drive::rootNow() const {
  if (!rootDirectory_.valid()) return root_;
  std::error_code error;
  // The descriptor follows the root directory if it is renamed, so its /proc link names where the
  // root stands now.
  const std::filesystem::path held =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(rootDirectory_.fd()), error);
  // A root removed meanwhile has no place to name: it keeps the name it was given.
  if (error || !held.is_absolute() || ::access(held.c_str(), F_OK) != 0) return root_;
  return held;
}

std::string Drive::hostPath(const Names& names) const {
  std::string path = rootNow().string();
  for (const std::string& name : names) {
    // The check keeps a root of "/" from gaining a double slash.
    if (path.back() != '/') path.push_back('/');
    path += name;
  }
  return path;
}

DirectoryHandle Drive::openBelowRoot(std::span<const std::string> names) const {
  if (!rootDirectory_.valid()) {
    // errno is set so that callers reporting errno after an invalid handle report why the root
    // could not be opened.
    errno = rootError_;
    return {};
  }
  return openDirectoryBelow(rootDirectory_.fd(), names);
}

bool Drive::isDirectory(const Names& names) const {
  struct stat status {};
  // fstatat with flag 0 follows a link, so a link to a directory counts as a directory.
  return rootDirectory_.valid() &&
         ::fstatat(rootDirectory_.fd(), relativePathOf(names).c_str(), &status, 0) == 0 &&
         S_ISDIR(status.st_mode);
}

DirectoryHandle Drive::openParent(const Names& names) const {
  verify(!names.empty(), "the root has no parent on the drive");
  // All names but the last are opened below the root.
  return openBelowRoot(std::span(names).first(names.size() - 1));
}

bool Drive::madeByThisRun(const EntryStatus& directory) const {
  // A directory is this run's only when its identity matches one recorded by makeDirectory; a
  // same-named directory made elsewhere does not match.
  return directory.kind == EntryKind::Directory &&
         std::any_of(created_.begin(), created_.end(), [&](const CreatedEntry& made) {
           return made.kind == EntryKind::Directory && made.identity == directory.identity;
         });
}

Drive::Result Drive::changeDirectory(std::string_view path) {
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::PathNotFound;
  // The directory is opened only to show it can be reached; current_ changes only after that
  // succeeds.
  if (!openBelowRoot(*names).valid()) {
    return refusalOf(errno, ErrorCode::PathNotFound);
  }
  current_ = std::move(*names);
  return std::nullopt;
}

Drive::Result Drive::makeDirectory(std::string_view path) {
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::PathNotFound;
  // The root stands already.
  if (names->empty()) return ErrorCode::PathFileAccessError;
  const DirectoryHandle parent = openParent(*names);
  if (!parent.valid()) return refusalOf(errno, ErrorCode::PathNotFound);
  if (faulted(HostCall::MakeDirectory) || ::mkdirat(parent.fd(), names->back().c_str(), 0777) != 0)
    return refused("make the directory", *names, errno, ErrorCode::PathNotFound);
  // The entry is looked at after mkdirat, so the identity recorded is that of what now stands at
  // the name.
  const EntryStatus made = entryAt(parent.fd(), names->back());
  // Only what is a directory now can be the one made; anything else is never removed as ours.
  if (made.kind == EntryKind::Directory) {
    created_.push_back({std::move(*names), made.kind, made.identity});
  }
  return std::nullopt;
}

Drive::Result Drive::removeDirectory(std::string_view path) {
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::PathNotFound;
  // The root and the directories holding the current one stay, as on the old system.
  if (names->empty() || startsWith(current_, *names)) return ErrorCode::PathFileAccessError;
  const DirectoryHandle parent = openParent(*names);
  if (!parent.valid()) return refusalOf(errno, ErrorCode::PathNotFound);
  if (faulted(HostCall::RemoveDirectory) ||
      ::unlinkat(parent.fd(), names->back().c_str(), AT_REMOVEDIR) != 0)
    return refused("remove the directory", *names, errno, ErrorCode::PathNotFound);
  // Once removed, the name no longer counts as this run's, so a later entry made elsewhere under
  // that name is not taken as made by this run.
  forgetCreated(*names);
  return std::nullopt;
}

Drive::Result Drive::deleteFile(std::string_view path) {
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::FileNotFound;
  if (names->empty()) return ErrorCode::PathFileAccessError;
  const DirectoryHandle parent = openParent(*names);
  if (!parent.valid()) return refusalOf(errno, ErrorCode::FileNotFound);
  if (faulted(HostCall::Unlink)) return refusalOf(errno, ErrorCode::FileNotFound);
  const EntryStatus found = entryAt(parent.fd(), names->back());
  if (found.kind == EntryKind::Missing) return ErrorCode::FileNotFound;
  if (found.error != 0) return refusalOf(found.error, ErrorCode::FileNotFound);
  // Only a file is deleted: a directory, a link or a pipe at its name is not one.
  if (found.kind != EntryKind::File) return ErrorCode::PathFileAccessError;
  if (::unlinkat(parent.fd(), names->back().c_str(), 0) != 0)
    return refused("delete the file", *names, errno, ErrorCode::FileNotFound);
  forgetCreated(*names);
  return std::nullopt;
}

Drive::Result Drive::refused(std::string_view doing, const Names& names, int error,
                             ErrorCode notFound) {
  // A name standing already is the commonest refusal: something of the user's, or left over.
  const std::string reason =
      error == EEXIST ? "something of that name is there already, not made by this run; look at it "
                        "and remove it by hand"
                      : std::strerror(error);
  // The reason names the full host path of the refused entry, using the root's name at this
  // moment.
  lastRefusal_ = "cannot " + std::string(doing) + " " + hostPath(names) + ": " + reason;
  return refusalOf(error, notFound);
}

void Drive::forgetCreated(const Names& names) {
  // The newest record with these names is searched for from the back, and only that one is erased;
  // std::next(found).base() turns the reverse iterator into the forward one for the same element.
  const auto found = std::find_if(created_.rbegin(), created_.rend(),
                                  [&](const CreatedEntry& made) { return made.names == names; });
  if (found != created_.rend()) created_.erase(std::next(found).base());
}

Drive::Result Drive::openForWriting(std::string_view path) {
  // An open file is flushed and closed first, and a failure there ends the call before the new
  // name is looked at.
  if (Result closing = closeAll()) return closing;
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::PathNotFound;
  // The root is a directory.
  if (names->empty()) return ErrorCode::PathFileAccessError;
  const DirectoryHandle parent = openParent(*names);
  if (!parent.valid()) return refusalOf(errno, ErrorCode::PathNotFound);
  const std::string& name = names->back();
  // O_EXCL makes the file only when nothing stands at the name, so a file recorded in created_
  // below is one this call made.
  const int fd = faulted(HostCall::Open)
                     ? -1
                     : ::openat(parent.fd(), name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno != EEXIST) return refused("make the file", *names, errno, ErrorCode::PathNotFound);
    // In a directory this run made every name is the run's to make: one standing already came
    // from elsewhere, and is neither written through nor emptied.
    if (madeByThisRun(entryOf(parent.fd())))
      return refused("make the file", *names, EEXIST, ErrorCode::PathNotFound);
    // Outside such a directory an existing file is opened and emptied, and it is not recorded as
    // made by this run.
    return openExistingForWriting(parent.fd(), name);
  }
  // The identity comes from the open descriptor itself, so it is that of the file just made.
  created_.push_back({std::move(*names), EntryKind::File, entryOf(fd).identity});
  startWriting(fd);
  return std::nullopt;
}

void Drive::startWriting(int fd) {
  fd_ = fd;
  openMode_ = OpenMode::Writing;
  writeBuffer_.clear();
  // Room for kFileBufferBytes is reserved; writeText flushes once the buffer reaches that size.
  writeBuffer_.reserve(kFileBufferBytes);
}

Drive::Result Drive::openExistingForWriting(int directory, const std::string& name) {
  // Without a reader a pipe refuses at once instead of holding the run.
  const int fd =
      ::openat(directory, name.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A link (ELOOP) or a pipe (ENXIO) stands at the name: the access is refused.
    if (errno == ELOOP || errno == ENXIO) return ErrorCode::PathFileAccessError;
    return refusalOf(errno, ErrorCode::PathNotFound);
  }
  // Only a regular file is written: anything else opened at the name is closed again and refused.
  if (entryOf(fd).kind != EntryKind::File) {
    ::close(fd);
    return ErrorCode::PathFileAccessError;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // O_NONBLOCK was needed only for the open, so it is cleared above and later writes block as
  // usual.
  startWriting(fd);
  return std::nullopt;
}

Drive::Result Drive::writeText(std::string_view text) {
  verify(openMode_ == OpenMode::Writing, "a file is open for writing");
  writeBuffer_.append(text);
  // Text collects until the buffer holds at least kFileBufferBytes, and then all of it is written
  // at once; a smaller tail waits for closeAll or the destructor.
  if (writeBuffer_.size() < kFileBufferBytes) return std::nullopt;
  return flushWrites();
}

Drive::Result Drive::flushWrites() {
  Result failure;
  if (faulted(HostCall::Write) || !writeAll(fd_, writeBuffer_)) failure = transferFailureOf(errno);
  // What the disk did not take is lost, as the old buffer's was.
  writeBuffer_.clear();
  return failure;
}

Drive::Result Drive::openForReading(std::string_view path) {
  if (Result closing = closeAll()) return closing;
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::FileNotFound;
  return openPathForReading(*names);
}

Drive::Result Drive::openWholeForReading(std::string_view path, std::size_t largestBytes) {
  if (Result closing = closeAll()) return closing;
  std::optional<Names> names = resolve(path);
  if (!names) return ErrorCode::FileNotFound;
  // With the root unopened, its saved error is reported as an open failure of these names.
  if (!rootDirectory_.valid()) return openFailureOf(rootError_, &*names);
  return readPathWhole(rootDirectory_.fd(), relativePathOf(*names), &*names, largestBytes);
}

Drive::Result Drive::openHostFileWholeForReading(const std::filesystem::path& path,
                                                 std::size_t largestBytes) {
  if (Result closing = closeAll()) return closing;
  // A host path is read relative to the process's working directory; with no names given, a
  // missing file is FileNotFound, never PathNotFound.
  return readPathWhole(AT_FDCWD, path.string(), nullptr, largestBytes);
}

Drive::Result Drive::openFailureOf(int error, const Names* names) const {
  if (error == ENOTDIR) return ErrorCode::PathNotFound;
  if (error == ENOENT) {
    if (names == nullptr) return ErrorCode::FileNotFound;
    // ENOENT is split by looking at the parent: for "\A\B.TXT", an existing directory \A gives
    // FileNotFound and a missing \A gives PathNotFound.
    Names directory(names->begin(), names->end() - (names->empty() ? 0 : 1));
    return isDirectory(directory) ? ErrorCode::FileNotFound : ErrorCode::PathNotFound;
  }
  return refusalOf(error, ErrorCode::FileNotFound);
}

Drive::Result Drive::openPathForReading(const Names& names) {
  if (!rootDirectory_.valid()) return openFailureOf(rootError_, &names);
  int fd = ::openat(rootDirectory_.fd(), relativePathOf(names).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return openFailureOf(errno, &names);
  struct stat status {};
  // A directory opens for reading on the host, but here it is refused as PathFileAccessError, as
  // is a failed fstat.
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(fd);
    return ErrorCode::PathFileAccessError;
  }
  fd_ = fd;
  openMode_ = OpenMode::Reading;
  readBuffer_.resize(kFileBufferBytes);
  // With both positions at 0 the buffer counts as empty, so the first readLine or atEndOfFile
  // fills it.
  readPosition_ = 0;
  readEnd_ = 0;
  return std::nullopt;
}

Drive::Result Drive::readPathWhole(int directory, const std::string& path, const Names* names,
                                   std::size_t largestBytes) {
  auto read = readWholeFileAt(directory, path, largestBytes);
  if (const auto* refusal = std::get_if<WholeFileRefusal>(&read)) {
    switch (refusal->kind) {
      case WholeFileRefusal::Kind::CannotOpen:
        return openFailureOf(refusal->systemError, names);
      case WholeFileRefusal::Kind::ReadFailed:
        return transferFailureOf(refusal->systemError);
      case WholeFileRefusal::Kind::NotRegular:
      case WholeFileRefusal::Kind::TooLarge:
        break;
    }
    // A file that is not regular or exceeds largestBytes is refused with PathFileAccessError.
    return ErrorCode::PathFileAccessError;
  }
  const std::string& bytes = std::get<std::string>(read);
  // The whole file becomes the read buffer and fd_ stays closed after closeAll, so fillReadBuffer
  // later reports the end instead of reading.
  readBuffer_.assign(bytes.begin(), bytes.end());
  openMode_ = OpenMode::Reading;
  readPosition_ = 0;
  readEnd_ = readBuffer_.size();
  return std::nullopt;
}

Drive::Result Drive::fillReadBuffer() {
  readPosition_ = 0;
  readEnd_ = 0;
  // A file read whole has given all it holds.
  if (fd_ < 0) return std::nullopt;
  for (;;) {
    ssize_t count = ::read(fd_, readBuffer_.data(), readBuffer_.size());
    // A read interrupted by a signal is retried; a read of 0 leaves readEnd_ at 0, which callers
    // take as the end of the file.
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
      // At the end an empty line is returned without an error, so only atEndOfFile tells it apart
      // from a blank line.
      if (readEnd_ == 0) return std::nullopt;
    }
    const char* begin = readBuffer_.data() + readPosition_;
    const char* end = readBuffer_.data() + readEnd_;
    const char* stop = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
    line.append(begin, stop);
    readPosition_ += static_cast<std::size_t>(stop - begin);
    // A line running past the buffer is continued from the next fill, and the loop goes on until a
    // line end is seen.
    if (stop == end) continue;
    ++readPosition_;
    if (*stop == '\n') return std::nullopt;
    // A CR ends the line; a LF straight after it belongs to the same line end.
    if (readPosition_ == readEnd_) {
      // A CR at the buffer's end needs the next fill to show whether an LF follows; "AB\r\nCD"
      // gives "AB" and then "CD" however the buffer splits it.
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
  // readEnd_ is 0 only when a fill found nothing more, so a partly read buffer never counts as the
  // end.
  atEnd = readEnd_ == 0;
  return std::nullopt;
}

Drive::Result Drive::closeAll() {
  if (openMode_ == OpenMode::None) return std::nullopt;
  Result failure;
  if (openMode_ == OpenMode::Writing) failure = flushWrites();
  if (fd_ >= 0) {
    const bool closeFaulted = faulted(HostCall::Close);
    // A close failure is reported only when flushing did not fail first and errno is not EINTR;
    // fd_ and the mode are reset whatever happened.
    if ((::close(fd_) != 0 || closeFaulted) && !failure && errno != EINTR)
      failure = transferFailureOf(errno);
  }
  fd_ = -1;
  openMode_ = OpenMode::None;
  return failure;
}

std::string Drive::currentDirectory() const {
  // The root shows as "\", and names as "\A\B".
  if (current_.empty()) return "\\";
  std::string text;
  for (const std::string& name : current_) {
    text.push_back('\\');
    text += name;
  }
  return text;
}

Drive::Result Drive::setCurrentDirectory(std::string_view absolutePath) {
  // Only an absolute path is taken, and its names become current without being opened.
  if (absolutePath.empty() || absolutePath.front() != '\\') return ErrorCode::PathNotFound;
  std::optional<Names> names = resolve(absolutePath);
  if (!names) return ErrorCode::PathNotFound;
  current_ = std::move(*names);
  return std::nullopt;
}

}  // namespace keldoran
