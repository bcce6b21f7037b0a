#pragma once

#include <cstdint>
#include <memory>

#include "console/host/Display.h"

namespace keldoran {

class WindowSession;

// Shows the screen in a window from the first graphics present on, and keeps the terminal
// showing the text screens; before the window opens everything goes to the terminal.
class WindowDisplay final : public Display {
 public:
  WindowDisplay(std::shared_ptr<WindowSession> session, Display& terminal);
  ~WindowDisplay() override;

  void present(const Screen& screen, const ScreenDamage& damage, TextPosition cursor) override;
  void finish(const Screen& finalScreen, const Screen& screen, TextPosition cursor) override;

  bool windowOpen() const;
  // Screen pixels per window pixel edge: the window is 640x480 times this.
  int scale() const;
  // How many times the window was asked to show changed rectangles.
  std::uint64_t surfaceUpdates() const;

 private:
  enum class WindowState { NotYetOpened, Open, Unavailable, Finished };

  void draw(const Screen& screen, const ScreenDamage& damage);

  std::shared_ptr<WindowSession> session_;
  Display& terminal_;
  WindowState state_ = WindowState::NotYetOpened;
};

}  // namespace keldoran
