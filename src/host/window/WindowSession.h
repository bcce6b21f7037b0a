#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/window/DamageBands.h"
#include "host/window/WindowCanvas.h"
#include "screen/Geometry.h"

struct SDL_Window;

namespace keldoran {

// Called when Ctrl+C is typed into the window.
using InterruptAction = std::function<void()>;

// The SDL side shared by the window display and the window keys; private to this folder.
class WindowSession {
 public:
  explicit WindowSession(InterruptAction onInterrupt);
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Connects to the window system the environment's DISPLAY and WAYLAND_DISPLAY name (empty:
  // unset); on failure, one line saying why.
  std::optional<std::string> start(std::string_view display, std::string_view waylandDisplay);
  // The video driver the window system answered through, such as "x11"; empty before start.
  std::string videoDriver() const;

  bool windowOpen() const { return window_ != nullptr; }
  // Opens the window; false when it cannot be had in a form this program can draw into.
  bool openWindow();
  void closeWindow();
  // Closes the window and the connection, so a window system gone meanwhile is known as lost.
  void endSession();
  int scale() const { return scale_; }

  // The surface to draw into; `replaced` tells that its former content is gone. Valid until the
  // next call.
  WindowCanvas& canvas(bool& replaced);
  // What was drawn into the surface and is still to be shown.
  DamageBands& unshown() { return unshown_; }
  // Shows what was drawn since the last time, in one surface update; nothing when nothing was.
  void flush();
  // Flushes when a tick of the old timer has passed since the last flush, so the window is never
  // more than one tick behind the screen.
  void flushIfDue();
  std::uint64_t surfaceUpdates() const { return surfaceUpdates_; }

  // Handles what the window system sent; cheap enough for every present when not yet due.
  void pumpEventsIfDue();
  void pumpEvents();
  // Sleeps until a window event arrives or the timeout passes.
  void waitForEvent(double timeoutSeconds);
  // The connection to the window system, readable when an event arrives; -1 when not known.
  int eventDescriptor() const;
  bool hasKeys() const { return !keys_.empty(); }
  // The user closed the window (its close button, or the window system asking it to quit).
  bool closeRequested() const { return closeRequested_; }
  // The connection to the window system broke, or the window system refused the window (another
  // program destroyed it): nothing more is asked of it.
  bool lost() const { return lost_; }
  void takeKeys(std::deque<std::string>& buffer);

 private:
  void enqueueText(const char* utf8);
  // Learns of a broken connection from the window system's client library instead of letting
  // it end the program: from the start on, and for the window's own connection once it is open.
  void listenForLoss();
  void watchConnection();
  // Runs `calls`, which talk to the window system, unless it is lost; false when it is, or when
  // the connection broke inside them and they were left unfinished.
  template <typename Calls>
  bool reachWindowSystem(Calls calls);
  friend void noteConnectionLost();

  InterruptAction onInterrupt_;
  bool started_ = false;
  SDL_Window* window_ = nullptr;
  const void* lastSurface_ = nullptr;
  int lastWidth_ = 0;
  int lastHeight_ = 0;
  int scale_ = 1;
  SurfaceColours colours_{};
  std::optional<WindowCanvas> canvas_;
  DamageBands unshown_;
  std::chrono::steady_clock::time_point nextFlush_{};
  std::uint64_t surfaceUpdates_ = 0;
  std::deque<std::string> keys_;
  bool closeRequested_ = false;
  bool lost_ = false;
  std::chrono::steady_clock::time_point nextPump_{};
};

}  // namespace keldoran
