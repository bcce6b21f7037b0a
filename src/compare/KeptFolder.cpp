/*
 * Keeps copies of run files in a folder that one descriptor holds open. open either makes the
 * directory or takes an existing one, opens it without following a link, and refuses it unless it
 * lists nothing but "." and "..". copyFilesOf then creates each regular file of a source directory
 * afresh inside it through openat on that descriptor and copies its bytes in 64 KiB reads. Each
 * failure comes back as one line naming the path and the strerror text, and the first file that
 * fails stops the copy.
 */
#include "compare/KeptFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/WriteAll.h"

namespace keldoran {
namespace {

// Closes the descriptor on every way out.
struct HeldDescriptor {
  // -1 means nothing is held, so the destructor closes nothing.
  int descriptor = -1;
  ~HeldDescriptor() {
    if (descriptor >= 0) ::close(descriptor);
  }
};

// Joins what failed to strerror's text for `error` with ": ".
std::string because(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// The regular files' names in the directory `from`.
std::vector<std::string> fileNamesIn(const std::filesystem::path& from) {
  std::vector<std::string> names;
  // With the error_code form, a directory that cannot be listed yields no names rather than
  // throwing, so copyFilesOf then copies nothing and returns no error; is_regular_file follows
  // links, so the is_symlink test is what leaves links to regular files out.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(from, error))
    if (entry.is_regular_file(error) && !entry.is_symlink(error))
      names.push_back(entry.path().filename().string());
  return names;
}

// Copies the open file `input` into `output` whole; the errno of a failure, else 0.
int copyBytes(int input, int output) {
  // 65536 bytes on the stack, one read's worth.
  char buffer[1 << 16];
  for (;;) {
    const ssize_t count = ::read(input, buffer, sizeof buffer);
    // An interrupted read is tried again rather than counted as a failure.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return 0;
    // errno as it stands after writeAll returns false is taken as the cause.
    if (!writeAll(output, std::string_view(buffer, static_cast<std::size_t>(count)))) return errno;
  }
}

}  // namespace

std::variant<KeptFolder, std::string> KeptFolder::open(const std::filesystem::path& path) {
  // Every message starts with the option and the path as given, e.g. "--keep out: cannot be made:
  // ...".
  const std::string named = "--keep " + path.string();
  // EEXIST is let through: an existing directory is checked below, and an existing non-directory
  // fails the O_DIRECTORY open.
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
    return because(named + ": cannot be made", errno);
  const int descriptor =
      ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    // O_DIRECTORY gives ENOTDIR for a non-directory, and O_NOFOLLOW gives ELOOP when the last
    // component is a link.
    if (errno == ENOTDIR || errno == ELOOP) return named + ": not a directory of its own";
    return because(named + ": cannot be opened", errno);
  }
  // Built before the emptiness check, so that its destructor closes the descriptor on every return
  // below.
  KeptFolder folder(descriptor, path);
  // closedir closes the descriptor fdopendir took, so listing through a duplicate leaves the held
  // one open.
  const int listed = ::dup(descriptor);
  DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
  if (entries == nullptr) return because(named + ": cannot be read", errno);
  bool empty = true;
  // Any entry but "." and ".." marks the folder as not empty.
  while (const dirent* entry = ::readdir(entries))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      empty = false;
  ::closedir(entries);
  if (!empty) return named + ": not empty; the rounds are kept only in a new or empty directory";
  return folder;
}

KeptFolder::KeptFolder(int descriptor, std::filesystem::path path)
    : descriptor_(descriptor), path_(std::move(path)) {}

KeptFolder::KeptFolder(KeptFolder&& other) noexcept
    : descriptor_(other.descriptor_), path_(std::move(other.path_)) {
  // -1 in the moved-from object, so only one object closes the descriptor.
  other.descriptor_ = -1;
}

KeptFolder::~KeptFolder() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> KeptFolder::copyFilesOf(const std::filesystem::path& from) const {
  for (const std::string& name : fileNamesIn(from)) {
    const std::string kept = "--keep " + (path_ / name).string();
    // HeldDescriptor closes both files on every return, the early error returns included.
    const HeldDescriptor input{
        ::open((from / name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    // O_NOFOLLOW: a name that became a link after it was listed fails here.
    if (input.descriptor < 0) return because((from / name).string() + ": cannot be read", errno);
    // Created new: never through a link or into a FIFO planted under the name meanwhile.
    const HeldDescriptor output{
        ::openat(descriptor_, name.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666)};
    // O_EXCL: a name already in the folder fails with EEXIST, including one copied in by an
    // earlier call.
    if (output.descriptor < 0) return because(kept + ": cannot be made", errno);
    if (const int error = copyBytes(input.descriptor, output.descriptor))
      return because(kept + ": cannot be written", error);
  }
  // No error: every file was copied, or there was none.
  return std::nullopt;
}

}  // namespace keldoran
