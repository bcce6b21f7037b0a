#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/Display.h"
#include "host/KeySource.h"
#include "host/window/WindowDisplay.h"
#include "host/window/WindowKeySource.h"

namespace keldoran {

// Raises SIGINT, so Ctrl+C typed into the window ends the program as in the terminal.
void raiseInterrupt();

// The window's display and keys, each wrapping the terminal's.
struct WindowHost {
  std::unique_ptr<WindowDisplay> display;
  std::unique_ptr<WindowKeySource> keys;
  std::string videoDriver;  // such as "x11" or "wayland"
};

// Where the environment says the window system is: DISPLAY and WAYLAND_DISPLAY, empty when unset.
struct WindowSystemNames {
  std::string display;
  std::string waylandDisplay;
};

struct WindowOpening {
  std::optional<WindowHost> host;  // empty: no window system answered
  std::string failure;             // why not, in one line; empty when the host is there
};

// Asks the window system `names` point at whether it answers (no window yet: that opens at the
// first graphics present). Prints nothing, whatever happens; one that answers and goes away
// meanwhile gives a host whose keys report it lost. `onInterrupt` runs when Ctrl+C is typed into
// the window; closing the window is a stop request that its keys report.
WindowOpening openWindowHost(Display& terminalDisplay, KeySource& terminalKeys,
                             const WindowSystemNames& names,
                             std::function<void()> onInterrupt = raiseInterrupt);

}  // namespace keldoran
