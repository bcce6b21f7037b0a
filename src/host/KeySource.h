#pragma once

#include <deque>
#include <string>

namespace keldoran {

enum class InputState { Open, Closed };

// Key presses from the host: one string per key, one character or character 0 and a scan code.
class KeySource {
 public:
  virtual ~KeySource() = default;

  // Appends the keys that have arrived, oldest first; never blocks.
  virtual void collectKeys(std::deque<std::string>& buffer) = 0;

  // Sleeps until input may have arrived or the timeout has passed. Closed: no key can ever come.
  virtual InputState waitForInput(double timeoutSeconds) = 0;

  // Also ends waits when `fd` becomes readable (another source of keys); -1 for none.
  virtual void wakeAlsoOn(int fd) { (void)fd; }

  // The user asked the program to stop by closing its window; stays true once it has happened.
  virtual bool closeRequested() const { return false; }

  // The window system went away: no window can show the screen or take keys any more.
  virtual bool hostLost() const { return false; }
};

}  // namespace keldoran
