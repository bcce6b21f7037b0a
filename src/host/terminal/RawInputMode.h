#pragma once

#include <termios.h>

namespace keldoran {

// Raw, unechoed input on a terminal. The switch takes effect at once (TCSANOW), so keys typed
// before it stay readable; Ctrl+C still raises SIGINT and Ctrl+Z SIGTSTP, whose handlers give the
// terminal back first.
class RawInputMode {
 public:
  // The settings raw input uses, derived from the terminal's own.
  static termios rawSettingsOf(const termios& original);

  // False when fd is not a terminal.
  bool enter(int fd);
  void leave();
  bool active() const { return active_; }
  const termios& savedSettings() const { return saved_; }

 private:
  int fd_ = -1;
  termios saved_{};
  bool active_ = false;
};

}  // namespace keldoran
