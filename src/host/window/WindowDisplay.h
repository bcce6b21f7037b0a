#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/Display.h"
#include "screen/Framebuffer.h"

namespace keldoran {

class WindowCanvas;
class WindowSession;

// Shows the screen in a window from the first graphics present on, and keeps the terminal
// showing the text screens; before the window opens everything goes to the terminal.
class WindowDisplay final : public Display {
 public:
  WindowDisplay(std::shared_ptr<WindowSession> session, Display& terminal);
  ~WindowDisplay() override;

  void present(const Screen& screen, const ScreenDamage& damage, TextPosition cursor) override;
  void refresh(const Screen& screen, TextPosition cursor) override;
  void showHeldBack(const Screen& screen) override { terminal_.showHeldBack(screen); }
  void finish(const Screen& finalScreen, const Screen& screen, TextPosition cursor) override;

  // Shows in the window everything drawn so far; the key waits do this before they sleep.
  void flush();

  bool windowOpen() const;
  // Screen pixels per window pixel edge: the window is 640x480 times this.
  int scale() const;
  // How many times the window was asked to show changed rectangles (once per flush).
  std::uint64_t surfaceUpdates() const;

 private:
  enum class WindowState { NotYetOpened, Open, Unavailable, Finished };

  void draw(const Screen& screen, const ScreenDamage& damage);
  // Converts the pixels of `rect` that differ from what the surface holds, row by row.
  void drawChangedPixels(WindowCanvas& canvas, const Framebuffer& pixels, const PixelRect& rect);

  std::shared_ptr<WindowSession> session_;
  Display& terminal_;
  WindowState state_ = WindowState::NotYetOpened;
  // The graphics pixels the surface holds; valid only while graphicsHeld_.
  std::vector<std::uint8_t> heldPixels_ =
      std::vector<std::uint8_t>(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  bool graphicsHeld_ = false;
};

}  // namespace keldoran
