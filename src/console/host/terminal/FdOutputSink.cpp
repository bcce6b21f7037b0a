/*
 * Writes a byte string to a file descriptor in full. It resumes after partial writes and
 * interrupted calls, and waits in poll while a non-blocking descriptor is full.
 */
#include "console/host/terminal/FdOutputSink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace keldoran {

void FdOutputSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    // A return of 0 falls through to the last branch and gives up, just as any other error does.
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      return;  // the terminal is gone; nothing left to show it to
    }
  }
}

}  // namespace keldoran
