#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/Palette.h"

struct _XDisplay;

namespace keldoran {

// What the X server shows of one window, read back over a connection of the test's own.
struct WindowImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // rows top to bottom

  const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Looks at the program's window from outside, as the user's X server sees it.
class XWindowProbe {
 public:
  XWindowProbe();
  ~XWindowProbe();
  XWindowProbe(const XWindowProbe&) = delete;
  XWindowProbe& operator=(const XWindowProbe&) = delete;

  // The id of the viewable top-level window with this title, if there is one.
  std::optional<unsigned long> findWindow(const std::string& title);
  std::optional<WindowImage> capture(unsigned long window);
  // Asks the window to close, as a window manager's close button does.
  void requestClose(unsigned long window);

 private:
  ::_XDisplay* display_ = nullptr;
};

// Runs xdotool with the window focused first; true when xdotool succeeded.
bool typeIntoWindow(unsigned long window, const std::string& keys);

}  // namespace keldoran
