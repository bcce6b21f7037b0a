#include "base/WriteAll.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace keldoran {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, -1);  // a non-blocking terminal: wait until it takes more
    } else {
      if (written == 0) errno = ENOSPC;  // a device that takes nothing is full
      return false;
    }
  }
  return true;
}

}  // namespace keldoran
