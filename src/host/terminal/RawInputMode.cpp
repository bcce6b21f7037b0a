/*
 * Switches a terminal to byte-at-a-time, unechoed input and later restores the settings saved on
 * entry. Repeated enter or leave calls do nothing.
 */
#include "host/terminal/RawInputMode.h"

#include <unistd.h>

namespace keldoran {

termios RawInputMode::rawSettingsOf(const termios& original) {
  termios raw = original;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK);
  // VMIN 1 and VTIME 0 make each read wait for at least one byte.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool RawInputMode::enter(int fd) {
  if (active_) return true;
  if (::tcgetattr(fd, &saved_) != 0) return false;
  const termios raw = rawSettingsOf(saved_);
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  fd_ = fd;
  active_ = true;
  return true;
}

void RawInputMode::leave() {
  if (!active_) return;
  ::tcsetattr(fd_, TCSANOW, &saved_);
  active_ = false;
}

}  // namespace keldoran
